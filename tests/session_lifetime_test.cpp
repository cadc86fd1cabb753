// SPDX-License-Identifier: MIT
// A session lives until the last thread that entered it has left: a close that meets a readiness callback
// still running, an exchange still using the port, or a thread that a stop left in its callback frees
// nothing under them. Calls that come after the close has begun fail at once, as on a closed port.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "protocol/frame.h"
#include "session/session_reference.h"
#include "support/eventually.h"
#include "support/scripted_reader.h"
#include "support/watched_session.h"

namespace nyq {
namespace {

using testing::WatchedSession;
using Bytes = std::vector<uint8_t>;

constexpr auto kPatience = std::chrono::seconds(10);
// Command 5: an empty frame, a status answer.
constexpr unsigned int kStatusCommand = 5;
// Command 14 makes up to 8 reads for the start of its answer, as the configuration word does.
constexpr unsigned int kPatientCommand = 14;
const Bytes kAcceptAnswer{protocol::kStx, 0x00, 0x02, 0x90, 0x00, 0x90};

class SessionLifetime : public WatchedSession {};

// The readiness callback runs on past the stop's wait and then calls into the session that the host's
// close has meanwhile given up; it may even try to close it itself, twice.
TEST_F(SessionLifetime, ReadinessCallbackLeftByTheCloseStillFindsTheSession) {
    std::promise<void> entered;
    std::promise<void> closeReturned;
    std::shared_future<void> closeSignal = closeReturned.get_future().share();
    std::atomic<int> control{-1};
    std::atomic<int> code{-1};
    std::atomic<int> firstClose{-1};
    std::atomic<int> secondClose{-1};
    std::atomic<bool> first{true};
    recorder.SetReaction([&](NYQHandle handle, int event) {
        if (event != NYQ_EVENT_STATUS || !first.exchange(false)) {
            return;
        }
        entered.set_value();
        closeSignal.wait_for(kPatience);
        std::array<unsigned char, 2> output{};
        control = NYQControl(handle, kStatusCommand, nullptr, output.data());
        code = NYQGetLastError(handle);
        firstClose = NYQClose(handle);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        secondClose = NYQClose(handle);
    });
    ASSERT_EQ(Register(), 1);
    ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);

    EXPECT_EQ(NYQClose(sim.handle), 1);
    sim.handle = nullptr;
    // The thread left in its callback keeps the session object, not the port.
    EXPECT_FALSE(sim.line->IsOpen());
    closeReturned.set_value();

    ASSERT_TRUE(testing::EventuallyTrue([&] { return secondClose.load() != -1; }));
    EXPECT_EQ(control.load(), 0) << "an exchange after the close began";
    EXPECT_EQ(code.load(), NYQ_ERR_NOT_READY);
    EXPECT_EQ(firstClose.load(), 0) << "the left thread is still a callback thread";
    EXPECT_EQ(secondClose.load(), 0) << "the left thread is still a callback thread";
    EXPECT_EQ(recorder.Count(NYQ_EVENT_STATUS), 1U);
}

// After a stop has left a readiness callback running, that thread keeps its name, and a watcher
// registered meanwhile makes no callback until the left one has returned.
TEST_F(SessionLifetime, CallbacksOfOneSessionNeverOverlapAfterAStopLeftOne) {
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> releaseSignal = release.get_future().share();
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> closeInside{-1};
    std::atomic<bool> first{true};
    recorder.SetReaction([&](NYQHandle handle, int /*event*/) {
        const int now = running.fetch_add(1) + 1;
        int seen = mostAtOnce.load();
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
        }
        if (first.exchange(false)) {
            entered.set_value();
            releaseSignal.wait_for(kPatience);
            closeInside = NYQClose(handle);
        }
        running.fetch_sub(1);
    });
    ASSERT_EQ(Register(), 1);
    ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);
    NYQUnRegisterISR(sim.handle);  // gives up on the callback after its short wait
    ASSERT_EQ(Register(), 1);
    // The new watcher waits in real time, so virtual time does not move meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(recorder.Count(NYQ_EVENT_STATUS), 0U) << "the new watcher called back beside the left one";

    release.set_value();
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 2));
    EXPECT_EQ(closeInside.load(), 0) << "a close from the left callback freed the session";
    EXPECT_EQ(mostAtOnce.load(), 1);
    EXPECT_TRUE(sim.line->IsOpen());
    NYQUnRegisterISR(sim.handle);
}

// An exchange stands in the middle of a read of a silent reader, both locks held, when the close comes;
// the read would go on until the test let it through, as a read with a long timeout would hold the port.
// The close cuts that read short: the exchange fails at once, no further read of it reaches the port,
// and the close has its locks without the test letting anything through.
class CloseDuringExchange : public WatchedSession, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseDuringExchange, CutsTheReadInProgressShortAndFreesNothingUnderIt) {
    const bool configWord = GetParam();
    const NYQHandle handle = sim.handle;
    sim.line->HoldReads(true);
    auto exchange = std::async(std::launch::async, [&] {
        std::vector<unsigned char> output(protocol::kMaxAnswerSize, 0);
        unsigned char emptyBlock[2] = {0x00, 0x00};
        return configWord ? NYQGetconfigureWordRS232(handle, output.data())
                          : NYQControl(handle, kPatientCommand, emptyBlock, output.data());
    });
    // A read of the answer waits, with the command lock and the port lock held.
    ASSERT_TRUE(sim.line->WaitForHeldRead(10000));
    auto closed = std::async(std::launch::async, [&] { return NYQClose(handle); });
    ASSERT_EQ(exchange.wait_for(kPatience), std::future_status::ready) << "the read went on after the close";
    EXPECT_EQ(exchange.get(), 0);
    EXPECT_FALSE(sim.line->WaitForHeldRead(50)) << "the exchange came back for the port";
    ASSERT_EQ(closed.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(closed.get(), 1);
    sim.handle = nullptr;
    EXPECT_FALSE(sim.line->IsOpen());
    EXPECT_GE(sim.line->Cancels(), 1);
    sim.line->HoldReads(false);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, CloseDuringExchange, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "ConfigWord" : "Command"); });

// Each call that arrives once the close has begun fails at once, with what a closed port gives.
TEST_F(SessionLifetime, CallsAfterTheCloseBeganFailAtOnceAsOnAClosedPort) {
    // The test's own reference keeps the memory while it looks at the closed session.
    const SessionReference kept(sim.handle);
    const NYQHandle handle = sim.handle;
    ASSERT_EQ(NYQClose(handle), 1);
    sim.handle = nullptr;
    EXPECT_FALSE(sim.line->IsOpen()) << "a thread that holds the session keeps no port";

    const uint64_t before = sim.clock.NowUs();
    Bytes buffer(6, 0);
    NYQSetLastError(handle, NYQ_OK);
    EXPECT_EQ(NYQWrite(handle, buffer.data(), 6), 0);
    EXPECT_EQ(NYQRead(handle, buffer.data(), 6, nullptr), 0);
    EXPECT_EQ(NYQGetLastError(handle), NYQ_ERR_READ);
    EXPECT_EQ(NYQGetStatus(handle), 0);
    EXPECT_EQ(NYQSetTimeout(handle, 100, 100), 0);
    EXPECT_EQ(NYQConfigCOM(handle, 1, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(NYQRegisterISR(handle, &testing::CardEventRecorder::Record, recorder.Param()), 0);
    NYQUnRegisterISR(handle);
    std::array<unsigned char, 128> word{};
    EXPECT_EQ(NYQControl(handle, kStatusCommand, nullptr, word.data()), 0);
    EXPECT_EQ(NYQGetLastError(handle), NYQ_ERR_NOT_READY);
    EXPECT_EQ(NYQGetconfigureWordRS232(handle, word.data()), 0);
    EXPECT_EQ(NYQClose(handle), 0) << "a second close";
    EXPECT_EQ(sim.clock.NowUs(), before) << "a call waited";
}

// Threads that issue commands, register and unregister while another closes: every call returns, and
// nothing is used after it was freed (the sanitizer builds run this too). The workers keep the memory
// with a reference of their own, as a host that has not yet learnt of the close would need.
TEST_F(SessionLifetime, ThreadsAtWorkWhileAnotherCloses) {
    testing::ScriptedReader reader = testing::AnsweringReader(kAcceptAnswer);
    sim.line->SetReaderSide(&reader);
    recorder.SetReaction(FetchFrameOrLookAtStatus(kAcceptAnswer.size()));
    ASSERT_EQ(Register(), 1);
    auto kept = std::make_unique<SessionReference>(sim.handle);
    const NYQHandle handle = sim.handle;
    std::atomic<bool> closed{false};
    std::atomic<int> workersDone{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i) {
        workers.emplace_back([&, i] {
            std::array<unsigned char, 128> output{};
            int afterClose = 0;
            while (afterClose < 20) {
                afterClose += closed.load() ? 1 : 0;
                switch (i) {
                    case 0:
                        (void)NYQControl(handle, kStatusCommand, nullptr, output.data());
                        break;
                    case 1:
                        (void)NYQGetconfigureWordRS232(handle, output.data());
                        (void)NYQGetStatus(handle);
                        break;
                    default:
                        NYQUnRegisterISR(handle);
                        (void)NYQRegisterISR(handle, &testing::CardEventRecorder::Record, recorder.Param());
                        sim.line->SendToHost(Bytes{protocol::kStx});
                        break;
                }
            }
            ++workersDone;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto closing = std::async(std::launch::async, [&] { return NYQClose(handle); });
    ASSERT_EQ(closing.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(closing.get(), 1);
    closed = true;
    sim.handle = nullptr;
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(workersDone.load(), 3);
    kept.reset();  // the last reference: the session goes, and its port with it
    EXPECT_TRUE(testing::EventuallyTrue([&] { return !sim.line->IsOpen(); }));
    sim.line->SetReaderSide(nullptr);
}

}  // namespace
}  // namespace nyq
