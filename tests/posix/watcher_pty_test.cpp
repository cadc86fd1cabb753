// SPDX-License-Identifier: MIT
// The card-event watcher on a pseudo-terminal through the POSIX backend: its events, the look-ahead
// byte and a byte other than 02h keep their rules, the host's calls end a probe that waits for the
// reader's byte (its poll also watches a wake-up pipe), and no byte is lost when a host read and a probe
// race. Real time: the session's 1500 ms waits at open and close included.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "NYQLib.h"
#include "posix/pty_platform.h"
#include "posix/supervised_thread.h"
#include "pty/pseudo_terminal.h"
#include "session/reader_open.h"
#include "support/card_event_recorder.h"
#include "support/watcher_rules.h"

namespace nyq {
namespace {

using Bytes = std::vector<unsigned char>;

TEST(PtyWatcher, KeepsItsRulesWhileHostCallsEndItsProbes) {
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    testing::PtyPlatform platform(pty.SlavePath());
    sim::ModemLineState lines;
    lines.SetInputs(TIOCM_CTS);
    testing::CardEventRecorder recorder;
    std::string whyNot;
    const bool ran = testing::RunWithModemLines(
        lines,
        [&] {
            const NYQHandle reader = ToHandle(OpenReader("COM3", 9600, NYQ_PARITY_NONE, 300, platform));
            ASSERT_NE(reader, nullptr);
            ASSERT_EQ(NYQRegisterISR(reader, &testing::CardEventRecorder::Record, recorder.Param()), 1);
            EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_STATUS, 1));

            // 41h: no event; the watcher holds it and takes nothing more until a read delivers it first.
            ASSERT_TRUE(pty.Send(Bytes{0x41, 0x42}));
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
            EXPECT_EQ(recorder.Count(NYQ_EVENT_DATA), 0U);
            Bytes got(2, 0);
            EXPECT_EQ(NYQRead(reader, got.data(), 2, nullptr), 2);
            EXPECT_EQ(got, (Bytes{0x41, 0x42}));

            // 02h starts a frame: the data event, and the callback reads the frame 02h first.
            Bytes frame;
            std::atomic<bool> fetched{false};
            recorder.SetReaction([&](NYQHandle handle, int event) {
                if (event == NYQ_EVENT_DATA && !fetched.exchange(true)) {
                    frame.assign(3, 0);
                    frame.resize(static_cast<size_t>(NYQRead(handle, frame.data(), 3, nullptr)));
                }
            });
            ASSERT_TRUE(pty.Send(Bytes{0x02, 0x41, 0x42}));
            EXPECT_TRUE(recorder.WaitForCount(NYQ_EVENT_DATA, 1));
            EXPECT_EQ(frame, (Bytes{0x02, 0x41, 0x42}));
            recorder.SetReaction(nullptr);

            testing::ExpectReadyWhileTheWatcherProbes(reader);
            testing::ExpectNoByteLostWhenHostReadAndProbeRace(
                reader, [&](uint8_t byte) { (void)pty.Send(&byte, 1); });
            EXPECT_EQ(NYQClose(reader), 1);
        },
        &whyNot);
    if (!ran) {
        GTEST_SKIP() << whyNot;
    }
}

}  // namespace
}  // namespace nyq
