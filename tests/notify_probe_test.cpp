// SPDX-License-Identifier: MIT
// The watcher's probe and the host's calls on a simulated line that runs in real time (the session's own
// fixed waits stay on the virtual clock): a host call that wants the port ends a probe waiting for the
// reader's byte, and no byte is lost when a host read and a probe race for it.
#include <gtest/gtest.h>

#include <memory>

#include "session/reader_open.h"
#include "sim_platform.h"
#include "sim_serial_line.h"
#include "support/card_event_recorder.h"
#include "support/watcher_rules.h"
#include "virtual_clock.h"

namespace nyq {
namespace {

class ProbeOnARealTimeLine : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.Attach(3, line);
        handle = ToHandle(OpenReader("COM3", 9600, NYQ_PARITY_NONE, 300, platform));
        ASSERT_NE(handle, nullptr);
        line->SetCts(true);
        ASSERT_EQ(NYQRegisterISR(handle, &testing::CardEventRecorder::Record, recorder.Param()), 1);
        ASSERT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));
    }
    void TearDown() override {
        if (handle != nullptr) {
            NYQClose(handle);
        }
    }

    testing::CardEventRecorder recorder;
    sim::VirtualClock clock;
    sim::SimPlatform platform{&clock};
    std::shared_ptr<sim::SimSerialLine> line = std::make_shared<sim::SimSerialLine>();
    NYQHandle handle = nullptr;
};

TEST_F(ProbeOnARealTimeLine, HostCallEndsAProbeThatWaitsForItsByte) {
    testing::ExpectReadyWhileTheWatcherProbes(handle);
    EXPECT_GT(line->InterruptedReads(), 0) << "no probe was waiting when the host came";
}

TEST_F(ProbeOnARealTimeLine, NoByteLostWhenHostReadAndProbeRace) {
    testing::ExpectNoByteLostWhenHostReadAndProbeRace(handle,
                                                      [&](uint8_t byte) { line->SendToHost(&byte, 1); });
}

}  // namespace
}  // namespace nyq
