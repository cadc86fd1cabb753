// SPDX-License-Identifier: MIT
// What a host may rely on once NYQClose has returned 1, whatever ran on the session when the close began:
// the port is free for the next open at once, no callback of the session starts any more, and no call
// that was cut short by the close reports success. Calls in progress end promptly: a read or an exchange
// at once (the close cancels the port's transfers), a firmware download at its next record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "firmware_fixture.h"
#include "session/reader_open.h"
#include "session/session_reference.h"
#include "support/eventually.h"
#include "support/watched_session.h"

namespace nyq {
namespace {

using testing::WatchedSession;
using Bytes = std::vector<uint8_t>;

constexpr auto kPatience = std::chrono::seconds(10);

// A second session on the port of `sim`, as a host opens it right after the close; null when it is held.
NYQHandle ReopenPort(testing::SimSession& sim) {
    return ToHandle(OpenReader("COM3", 9600, 0, 300, sim.platform));
}

// A host callback that is still running when the close comes (it runs for as long as the test wants,
// as one that takes seconds would): the close returns without waiting for it, the port opens again at
// once, and nothing more is called back, with the callback still running and after it has returned.
struct LongCallbackCase {
    const char* name;
    int event;
};

class CloseBesideLongCallback : public WatchedSession,
                                public ::testing::WithParamInterface<LongCallbackCase> {};

TEST_P(CloseBesideLongCallback, FreesThePortAtOnceAndCallsNothingBackAfterwards) {
    const int event = GetParam().event;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    std::atomic<bool> closeReturned{false};
    std::atomic<int> callsAfterClose{0};
    std::atomic<bool> longCallbackReturned{false};
    recorder.SetReaction([&](NYQHandle /*handle*/, int which) {
        if (closeReturned.load()) {
            ++callsAfterClose;
        }
        if (which == event && first.exchange(false)) {
            entered.set_value();
            released.wait_for(kPatience);
            longCallbackReturned = true;  // the last the callback touches of the test's
        }
    });
    ASSERT_EQ(Register(), 1);
    if (event == NYQ_EVENT_DATA) {
        sim.line->SendToHost(Bytes{0x02});
    }
    ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);

    const NYQHandle handle = sim.handle;
    sim.handle = nullptr;
    auto closed = std::async(std::launch::async, [&] { return NYQClose(handle); });
    ASSERT_EQ(closed.wait_for(kPatience), std::future_status::ready) << "the close waits for the callback";
    EXPECT_EQ(closed.get(), 1);
    closeReturned = true;
    EXPECT_FALSE(sim.line->IsOpen());
    const NYQHandle again = ReopenPort(sim);
    EXPECT_NE(again, nullptr) << "the port is still held";

    release.set_value();
    ASSERT_TRUE(testing::EventuallyTrue([&] { return longCallbackReturned.load(); }));
    // The left watcher returns from the callback and ends; a new cycle would have called back by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(callsAfterClose.load(), 0);
    if (again != nullptr) {
        EXPECT_EQ(NYQClose(again), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Callbacks, CloseBesideLongCallback,
                         ::testing::Values(LongCallbackCase{"Readiness", NYQ_EVENT_STATUS},
                                           LongCallbackCase{"Data", NYQ_EVENT_DATA}),
                         testing::CaseName());

// A host read that waits for a silent reader (the line holds it as a long read timeout would) when
// another thread closes: the read returns 0 at once, the close needs no help from the test, and the port
// opens again.
TEST(CloseDuringRead, EndsTheReadAtOnceAndFreesThePort) {
    testing::SimSession sim;
    ASSERT_NE(sim.Open(9600, 0, 60000), nullptr);
    const NYQHandle handle = sim.handle;
    sim.handle = nullptr;
    sim.line->HoldReads(true);
    auto read = std::async(std::launch::async, [&] {
        Bytes buffer(8, 0);
        return NYQRead(handle, buffer.data(), static_cast<int>(buffer.size()), nullptr);
    });
    ASSERT_TRUE(sim.line->WaitForHeldRead(10000));
    auto closed = std::async(std::launch::async, [&] { return NYQClose(handle); });
    ASSERT_EQ(read.wait_for(kPatience), std::future_status::ready) << "the read went on after the close";
    EXPECT_EQ(read.get(), 0);
    ASSERT_EQ(closed.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(closed.get(), 1);
    sim.line->HoldReads(false);
    const NYQHandle again = ReopenPort(sim);
    ASSERT_NE(again, nullptr) << "the port is still held";
    EXPECT_EQ(NYQClose(again), 1);
}

// A firmware download of many records when another thread closes: the download stops at its next record
// and returns 0 with NYQ_ERR_NOT_READY, no progress report starts once the close has returned, and the
// port is free. The close starts from a progress report on another thread; the report waits until the
// close has begun, so that the download meets it in the middle.
struct ClosingDownload {
    NYQHandle reader = nullptr;
    int closeAtPercent = 0;
    std::future<int> close;
    std::atomic<bool> closeStarted{false};
    std::atomic<bool> closeReturned{false};
    std::atomic<int> reports{0};
    std::atomic<int> reportsAfterClose{0};
};

void NYQ_CALLBACK CloseFromAnotherThread(int percent, NYQParam param) {
    auto* state = reinterpret_cast<ClosingDownload*>(param);  // NOLINT(performance-no-int-to-ptr)
    ++state->reports;
    if (state->closeReturned.load()) {
        ++state->reportsAfterClose;
    }
    if (percent < state->closeAtPercent || state->closeStarted.exchange(true)) {
        return;
    }
    state->close = std::async(std::launch::async, [state] {
        const int result = NYQClose(state->reader);
        state->closeReturned = true;
        return result;
    });
    (void)testing::EventuallyTrue([state] { return FromHandle(state->reader)->IsClosing(); });
}

struct DownloadCase {
    const char* name;
    sim::FirmwareFormat format;
};

class CloseDuringDownload : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(CloseDuringDownload, StopsAtTheNextRecordAndReportsNothingAfterwards) {
    const sim::FirmwareFormat format = GetParam().format;
    testing::FirmwareBench bench(format);
    constexpr size_t kRecords = 260;
    std::string path;
    int fileFormat = NYQ_FIRMWARE_BIN;
    if (format == sim::FirmwareFormat::kHex) {
        sim::HexFirmwareOptions options;
        options.dataRecords = kRecords;
        path = bench.WriteFile("firmware.hex", sim::MakeHexFirmware(options));
        fileFormat = NYQ_FIRMWARE_HEX;
    } else {
        sim::BinaryFirmwareOptions options;
        options.records = kRecords;
        path = bench.WriteFile("firmware.bin", sim::MakeBinaryFirmware(options));
    }
    ClosingDownload state;
    state.reader = bench.reader.Handle();
    state.closeAtPercent = 30;
    FirmwareRequest request{path.c_str(), fileFormat, CloseFromAnotherThread,
                            reinterpret_cast<NYQParam>(&state)};
    // The test keeps the session object, as the download's own thread does, to read the code afterwards.
    const SessionReference kept(state.reader);

    EXPECT_EQ(bench.Run(&request), 0) << "a download cut short by the close counted as done";
    bench.reader.sim.handle = nullptr;
    EXPECT_EQ(NYQGetLastError(state.reader), NYQ_ERR_NOT_READY);
    ASSERT_TRUE(state.closeStarted.load());
    ASSERT_EQ(state.close.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(state.close.get(), 1);
    EXPECT_LT(bench.receiver.RecordsReceived(), kRecords);
    EXPECT_EQ(state.reportsAfterClose.load(), 0);
    const int reportsAtClose = state.reports.load();
    EXPECT_FALSE(bench.reader.sim.line->IsOpen());
    const NYQHandle again = ReopenPort(bench.reader.sim);
    ASSERT_NE(again, nullptr) << "the port is still held";
    EXPECT_EQ(NYQClose(again), 1);
    EXPECT_EQ(state.reports.load(), reportsAtClose);
}

INSTANTIATE_TEST_SUITE_P(Formats, CloseDuringDownload,
                         ::testing::Values(DownloadCase{"Binary", sim::FirmwareFormat::kBinary},
                                           DownloadCase{"Hex", sim::FirmwareFormat::kHex}),
                         testing::CaseName());

}  // namespace
}  // namespace nyq
