// SPDX-License-Identifier: MIT
// The watcher among the host's threads: calls from inside its callbacks that would end it, a stop that
// meets a running callback, a command exchange started from the data event while another thread holds
// the command lock, and many threads on one session while the watcher runs.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "protocol/frame.h"
#include "support/eventually.h"
#include "support/scripted_reader.h"
#include "support/watched_session.h"

namespace nyq {
namespace {

using testing::WatchedSession;
using Bytes = std::vector<uint8_t>;

using protocol::kStx;
constexpr auto kPatience = std::chrono::seconds(10);
// Long enough for a thread that is free to go on to have finished; only a blocked one is still there.
constexpr auto kBlockedWindow = std::chrono::milliseconds(100);

// The status answer 90h 00h of a command, LRC included.
const Bytes kAcceptAnswer{kStx, 0x00, 0x02, 0x90, 0x00, 0x90};
// Command 5 sends an empty frame and gets a status answer.
constexpr unsigned int kStatusCommand = 5;

enum class Action { kUnregister, kClose, kRegister };

struct InsideCall {
    const char* name;
    int event;
    Action action;
    int code;  // the session's code after the refusal: a refused close says so, the others record nothing
};

class CallInsideCallback : public WatchedSession, public ::testing::WithParamInterface<InsideCall> {};

TEST_P(CallInsideCallback, IsRefusedAndTheCallbacksGoOn) {
    const InsideCall& call = GetParam();
    std::atomic<int> result{-1};
    std::atomic<int> code{-1};
    std::atomic<bool> done{false};
    recorder.SetReaction([&](NYQHandle reader, int event) {
        if (event != call.event || done.exchange(true)) {
            return;
        }
        NYQSetLastError(reader, NYQ_OK);
        switch (call.action) {
            case Action::kUnregister:
                NYQUnRegisterISR(reader);
                result = 0;
                break;
            case Action::kClose:
                result = NYQClose(reader);
                break;
            case Action::kRegister:
                result = NYQRegisterISR(reader, &testing::CardEventRecorder::Record, recorder.Param());
                break;
        }
        code = NYQGetLastError(reader);
    });
    ASSERT_EQ(Register(), 1);
    if (call.event == NYQ_EVENT_DATA) {
        sim.line->SendToHost(Bytes{kStx});
        ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 3)) << "the data event keeps coming";
    } else {
        ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
        sim.line->SetCts(false);
        ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 2)) << "readiness is still followed";
    }
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(code.load(), call.code);
    EXPECT_TRUE(sim.line->IsOpen());
    EXPECT_EQ(NYQGetStatus(sim.handle), call.event == NYQ_EVENT_DATA ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, CallInsideCallback,
    ::testing::Values(InsideCall{"UnregisterInDataEvent", NYQ_EVENT_DATA, Action::kUnregister, NYQ_OK},
                      InsideCall{"CloseInDataEvent", NYQ_EVENT_DATA, Action::kClose, NYQ_ERR_REFUSED},
                      InsideCall{"RegisterInDataEvent", NYQ_EVENT_DATA, Action::kRegister, NYQ_OK},
                      InsideCall{"UnregisterInStatusEvent", NYQ_EVENT_STATUS, Action::kUnregister, NYQ_OK},
                      InsideCall{"CloseInStatusEvent", NYQ_EVENT_STATUS, Action::kClose, NYQ_ERR_REFUSED},
                      InsideCall{"RegisterInStatusEvent", NYQ_EVENT_STATUS, Action::kRegister, NYQ_OK}),
    testing::CaseName());

// How the host ends the watcher while a callback runs.
enum class Stop { kUnregister, kClose };

struct StopCase {
    const char* name;
    Stop stop;
    int event;  // the callback that runs while the stop comes
};

class StopDuringCallback : public WatchedSession, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopDuringCallback, WaitsForTheCallbackWhichMayStillUseTheSession) {
    const StopCase& c = GetParam();
    testing::ScriptedReader reader = testing::AnsweringReader(kAcceptAnswer);
    sim.line->SetReaderSide(&reader);
    std::promise<void> entered;
    std::promise<void> go;
    std::shared_future<void> goSignal = go.get_future().share();
    std::atomic<int> written{-1};
    std::atomic<int> read{-1};
    std::atomic<int> status{-1};
    std::atomic<bool> first{true};
    recorder.SetReaction([&](NYQHandle handle, int event) {
        if (event != c.event || !first.exchange(false)) {
            return;
        }
        entered.set_value();
        goSignal.wait_for(kPatience);
        // In the readiness event each of these takes the port lock, which the stopping thread must not
        // be holding; in the data event the watcher holds it, and the stopping thread waits for it.
        const Bytes command{0x10};
        written = NYQWrite(handle, command.data(), 1);
        Bytes answer(kAcceptAnswer.size(), 0);
        read = NYQRead(handle, answer.data(), static_cast<int>(answer.size()), nullptr);
        status = NYQGetStatus(handle);
    });
    ASSERT_EQ(Register(), 1);
    if (c.event == NYQ_EVENT_DATA) {
        sim.line->SendToHost(Bytes{kStx});
    }
    ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);

    const NYQHandle handle = sim.handle;
    auto stopped = std::async(std::launch::async, [&] {
        if (c.stop == Stop::kUnregister) {
            NYQUnRegisterISR(handle);
        } else {
            NYQClose(handle);
        }
    });
    EXPECT_EQ(stopped.wait_for(kBlockedWindow), std::future_status::timeout)
        << "the stop returned while a callback was still running";
    go.set_value();
    ASSERT_EQ(stopped.wait_for(kPatience), std::future_status::ready)
        << "the stop and the callback wait on each other";
    if (c.stop == Stop::kClose) {
        // The callback's calls came after the close had begun: they failed at once, as on a closed port,
        // and the session lived on until the callback had returned.
        sim.handle = nullptr;
        EXPECT_EQ(written.load(), 0);
        EXPECT_EQ(read.load(), 0);
        EXPECT_EQ(status.load(), 0);
        EXPECT_FALSE(sim.line->IsOpen());
    } else {
        EXPECT_EQ(written.load(), 1);
        EXPECT_EQ(read.load(), static_cast<int>(kAcceptAnswer.size()));
        EXPECT_EQ(status.load(), 1);
    }

    const size_t events = recorder.Events().size();
    sim.line->SetCts(false);
    sim.clock.AdvanceMs(10000);
    EXPECT_EQ(recorder.Events().size(), events);
    EXPECT_EQ(sim.clock.PacedSleepers(), 0U);
    if (c.stop == Stop::kUnregister) {
        // The watcher left no lock behind: the quick readiness test gets the port lock and sees CTS.
        sim.line->SetCts(true);
        EXPECT_EQ(NYQGetStatus(sim.handle), 1);
        EXPECT_EQ(sim.Session().LockCommand(true), 1);
        sim.Session().UnlockCommand();
    }
    sim.line->SetReaderSide(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopDuringCallback,
    ::testing::Values(StopCase{"UnregisterInStatusEvent", Stop::kUnregister, NYQ_EVENT_STATUS},
                      StopCase{"CloseInStatusEvent", Stop::kClose, NYQ_EVENT_STATUS},
                      StopCase{"UnregisterInDataEvent", Stop::kUnregister, NYQ_EVENT_DATA},
                      StopCase{"CloseInDataEvent", Stop::kClose, NYQ_EVENT_DATA}),
    testing::CaseName());

// A readiness callback that waits for the very thread that is stopping the watcher (the host hands work
// to that thread and waits for it): the stop does not wait for it for ever, but leaves the thread to
// finish the callback alone, and that thread then ends without touching the session, which a close has
// freed by then.
class StopMeetsWaitingReadinessCallback : public WatchedSession,
                                          public ::testing::WithParamInterface<Stop> {};

// A callback of its own rather than the recorder: once it has said that it returns, it touches nothing
// of the test's, so nothing depends on when the left thread really ends.
struct WaitingCallback {
    std::promise<void> entered;
    std::shared_future<void> stopReturned;
    std::promise<void> returning;
    std::atomic<int> calls{0};

    static void NYQ_CALLBACK Run(NYQHandle /*reader*/, int event, NYQParam param) {
        auto* self = reinterpret_cast<WaitingCallback*>(param);  // NOLINT(performance-no-int-to-ptr)
        if (self->calls.fetch_add(1) != 0 || event != NYQ_EVENT_STATUS) {
            return;
        }
        self->entered.set_value();
        self->stopReturned.wait_for(kPatience);
        self->returning.set_value();
    }
};

TEST_P(StopMeetsWaitingReadinessCallback, LeavesItToFinishAloneAndNoCallbackFollows) {
    std::promise<void> stopReturned;
    WaitingCallback waiting;
    waiting.stopReturned = stopReturned.get_future().share();
    ASSERT_EQ(NYQRegisterISR(sim.handle, &WaitingCallback::Run, reinterpret_cast<NYQParam>(&waiting)), 1);
    ASSERT_EQ(waiting.entered.get_future().wait_for(kPatience), std::future_status::ready);

    const NYQHandle handle = sim.handle;
    auto stopped = std::async(std::launch::async, [&] {
        if (GetParam() == Stop::kUnregister) {
            NYQUnRegisterISR(handle);
        } else {
            EXPECT_EQ(NYQClose(handle), 1);
        }
    });
    // Well before the callback would give up waiting on its own.
    ASSERT_EQ(stopped.wait_for(kPatience / 2), std::future_status::ready)
        << "the stop waits for a callback that waits for it";
    if (GetParam() == Stop::kClose) {
        // The thread left in its callback keeps the session object, not the port: the port is free.
        sim.handle = nullptr;
        EXPECT_FALSE(sim.line->IsOpen());
    }
    stopReturned.set_value();
    ASSERT_EQ(waiting.returning.get_future().wait_for(kPatience), std::future_status::ready);
    std::this_thread::sleep_for(kBlockedWindow);  // the left thread ends; a sanitizer sees what it touches
    EXPECT_EQ(waiting.calls.load(), 1) << "a callback came after the stop";

    if (GetParam() == Stop::kUnregister) {
        // The session goes on: no lock was left behind, and a new registration starts a new watcher.
        EXPECT_EQ(NYQGetStatus(sim.handle), 1);
        ASSERT_EQ(Register(), 1);
        EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
        NYQUnRegisterISR(sim.handle);
    }
    EXPECT_EQ(waiting.calls.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Stops, StopMeetsWaitingReadinessCallback,
                         ::testing::Values(Stop::kUnregister, Stop::kClose),
                         [](const ::testing::TestParamInfo<Stop>& info) {
                             return info.param == Stop::kUnregister ? std::string("Unregister")
                                                                    : std::string("Close");
                         });

// A call of another host thread while the watcher runs the data event is an ordinary call: it waits for
// the port lock that the watcher holds, instead of using the port beside the callback.
class OtherThreadDuringDataEvent : public WatchedSession, public ::testing::WithParamInterface<bool> {};

TEST_P(OtherThreadDuringDataEvent, WaitsForTheCallbackToReturn) {
    const bool write = GetParam();
    testing::ScriptedReader reader = testing::AnsweringReader(kAcceptAnswer);
    sim.line->SetReaderSide(&reader);
    std::promise<void> entered;
    std::promise<void> go;
    std::shared_future<void> goSignal = go.get_future().share();
    std::atomic<bool> first{true};
    recorder.SetReaction([&](NYQHandle /*handle*/, int event) {
        if (event != NYQ_EVENT_DATA || !first.exchange(false)) {
            return;
        }
        entered.set_value();
        goSignal.wait_for(kPatience);
    });
    ASSERT_EQ(Register(), 1);
    sim.line->SendToHost(Bytes{kStx, 0x41});
    ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);

    Bytes got;
    auto call = std::async(std::launch::async, [&] {
        if (write) {
            const Bytes command{0x10};
            return sim.Session().Write(command.data(), 1);
        }
        got = ReadBytes(2);
        return static_cast<int>(got.size());
    });
    EXPECT_EQ(call.wait_for(kBlockedWindow), std::future_status::timeout)
        << "another thread used the port while the data event ran";
    go.set_value();
    ASSERT_EQ(call.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(call.get(), write ? 1 : 2);
    if (write) {
        EXPECT_FALSE(sim.Session().IsListening()) << "an ordinary write stops the probing";
    } else {
        EXPECT_EQ(got, (Bytes{kStx, 0x41}));
    }
    sim.line->SetReaderSide(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Calls, OtherThreadDuringDataEvent, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Write" : "Read"); });

class ExchangeInDataEvent : public WatchedSession, public ::testing::WithParamInterface<bool> {};

// A host thread holds the command lock and waits for the port lock, which the watcher holds while it runs
// the data event; the exchange that the callback starts must not wait for that thread in turn.
TEST_P(ExchangeInDataEvent, FailsAtOnceWhenAnotherThreadHoldsTheCommandLock) {
    const bool lockHeldElsewhere = GetParam();
    testing::ScriptedReader reader = testing::AnsweringReader(kAcceptAnswer);
    sim.line->SetReaderSide(&reader);

    std::promise<void> holding;
    std::promise<void> inCallback;
    std::shared_future<void> inCallbackSignal = inCallback.get_future().share();
    std::thread holder;
    if (lockHeldElsewhere) {
        holder = std::thread([&] {
            EXPECT_EQ(sim.Session().LockCommand(false), 1);
            holding.set_value();
            inCallbackSignal.wait_for(kPatience);
            // Blocks on the port lock until the callback has returned.
            (void)sim.Session().IsReady(false);
            sim.Session().UnlockCommand();
        });
        holding.get_future().wait();
    }

    std::atomic<int> result{-1};
    std::array<unsigned char, 2> output{};
    std::atomic<bool> first{true};
    recorder.SetReaction([&](NYQHandle handle, int event) {
        if (event != NYQ_EVENT_DATA || !first.exchange(false)) {
            return;
        }
        inCallback.set_value();
        // Gives the holder time to be waiting for the port lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        result = NYQControl(handle, kStatusCommand, nullptr, output.data());
    });
    ASSERT_EQ(Register(), 1);
    NYQSetLastError(sim.handle, NYQ_OK);
    sim.line->SendToHost(Bytes{kStx});
    ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 1));
    if (holder.joinable()) {
        holder.join();
    }

    if (lockHeldElsewhere) {
        EXPECT_EQ(result.load(), 0);
        EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_ERR_GENERAL) << "the command lock could not be taken";
    } else {
        EXPECT_EQ(result.load(), 1);
        EXPECT_EQ(output, (std::array<unsigned char, 2>{0x90, 0x00}));
    }
    // The session works on as before.
    EXPECT_EQ(NYQControl(sim.handle, kStatusCommand, nullptr, output.data()), 1);
    sim.line->SetReaderSide(nullptr);
}

INSTANTIATE_TEST_SUITE_P(CommandLock, ExchangeInDataEvent, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "HeldElsewhere" : "Free"); });

class ManyThreads : public WatchedSession {};

TEST_F(ManyThreads, ShareOneSessionWhileTheWatcherRunsAndComesAndGoes) {
    constexpr int kRounds = 40;
    testing::ScriptedReader reader = testing::AnsweringReader(kAcceptAnswer);
    sim.line->SetReaderSide(&reader);
    recorder.SetReaction(FetchFrameOrLookAtStatus(kAcceptAnswer.size()));
    ASSERT_EQ(Register(), 1);

    const NYQHandle handle = sim.handle;
    std::atomic<int> commandsDone{0};
    std::vector<std::thread> threads;
    threads.reserve(5);
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&] {
            std::array<unsigned char, 2> output{};
            for (int round = 0; round < kRounds; ++round) {
                (void)NYQControl(handle, kStatusCommand, nullptr, output.data());
                ++commandsDone;
            }
        });
    }
    threads.emplace_back([&] {
        for (int round = 0; round < kRounds; ++round) {
            (void)NYQGetStatus(handle);
            (void)NYQSetTimeout(handle, 0, 300);
            (void)NYQConfigCOM(handle, round % 2, 19200, 8, 0, 0, 0);
            (void)NYQGetLastError(handle);
        }
        (void)NYQConfigCOM(handle, 1, 0, 0, 0, 0, 0);
    });
    threads.emplace_back([&] {
        for (int round = 0; round < kRounds / 4; ++round) {
            NYQUnRegisterISR(handle);
            (void)NYQRegisterISR(handle, &testing::CardEventRecorder::Record, recorder.Param());
        }
    });
    threads.emplace_back([&] {
        for (int round = 0; round < kRounds; ++round) {
            sim.line->SetCts(round % 3 != 0);
            sim.line->SendToHost(kAcceptAnswer);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sim.line->SetCts(true);
    });
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(commandsDone.load(), 2 * kRounds);

    // Whatever the threads left, the session answers as usual once they are done.
    NYQUnRegisterISR(handle);
    std::array<unsigned char, 2> output{};
    EXPECT_EQ(NYQControl(handle, kStatusCommand, nullptr, output.data()), 1);
    EXPECT_EQ(Register(), 1);
    sim.line->SendToHost(Bytes{kStx});
    EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, recorder.Count(NYQ_EVENT_DATA) + 1));
    sim.line->SetReaderSide(nullptr);
}

}  // namespace
}  // namespace nyq
