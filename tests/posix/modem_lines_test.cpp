// SPDX-License-Identifier: MIT
// The modem lines of the POSIX serial device, on a pseudo-terminal whose missing lines a seccomp
// supervisor stands in for: RTS and DTR as the device drives them, CTS, DSR, DCD and RI as the test
// sets them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "platform/posix/posix_serial_device.h"
#include "posix/supervised_thread.h"
#include "pty/pseudo_terminal.h"

namespace nyq::platform {
namespace {

using sim::ModemLineState;
using sim::PseudoTerminal;
using testing::RunWithModemLines;

class SupervisedPty : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(pty.IsOpen()); }

    // Runs `body` with the device open on the pty, under the supervisor.
    template <typename Body>
    void WithDevice(Body body) {
        std::string whyNot;
        const bool ran = RunWithModemLines(
            lines,
            [&] {
                auto device = OpenPosixSerialDevice(pty.SlavePath());
                ASSERT_NE(device, nullptr);
                body(*device);
            },
            &whyNot);
        if (!ran) {
            GTEST_SKIP() << whyNot;
        }
    }

    PseudoTerminal pty;
    ModemLineState lines;
};

TEST_F(SupervisedPty, RtsAndDtrFollowTheEscapeFunctions) {
    WithDevice([&](SerialDevice& device) {
        EXPECT_TRUE(device.EscapeFunction(LineFunction::kSetRts));
        EXPECT_TRUE(lines.Rts());
        EXPECT_FALSE(lines.Dtr());
        EXPECT_TRUE(device.EscapeFunction(LineFunction::kSetDtr));
        EXPECT_TRUE(lines.Rts());
        EXPECT_TRUE(lines.Dtr());
        EXPECT_TRUE(device.EscapeFunction(LineFunction::kClearRts));
        EXPECT_FALSE(lines.Rts());
        EXPECT_TRUE(lines.Dtr());
        EXPECT_TRUE(device.EscapeFunction(LineFunction::kClearDtr));
        EXPECT_FALSE(lines.Dtr());
        EXPECT_EQ(lines.OutputChanges(), 4);
    });
}

TEST_F(SupervisedPty, ModemStatusReportsTheInputLinesInWin32Bits) {
    const struct {
        int lines;
        uint32_t status;
    } cases[] = {
        {0, 0},
        {TIOCM_CTS, kModemCtsOn},
        {TIOCM_DSR, kModemDsrOn},
        {TIOCM_CD, kModemRlsdOn},
        {TIOCM_RI, kModemRingOn},
        {TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RI,
         kModemCtsOn | kModemDsrOn | kModemRlsdOn | kModemRingOn},
    };
    WithDevice([&](SerialDevice& device) {
        // The host's own lines never show in the status.
        EXPECT_TRUE(device.EscapeFunction(LineFunction::kSetRts));
        EXPECT_TRUE(device.EscapeFunction(LineFunction::kSetDtr));
        for (const auto& c : cases) {
            lines.SetInputs(c.lines);
            uint32_t status = 0xFFFFFFFFu;
            EXPECT_TRUE(device.GetModemStatus(&status));
            EXPECT_EQ(status, c.status) << "lines " << c.lines;
        }
    });
}

// The supervisor answers for ttys only; the same call on anything else fails as the kernel fails it.
TEST_F(SupervisedPty, CallsOnWhatIsNoTtyStillFail) {
    WithDevice([&](SerialDevice& /*device*/) {
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        int bits = 0;
        errno = 0;
        EXPECT_EQ(ioctl(pipeEnds[0], TIOCMGET, &bits), -1);
        EXPECT_EQ(errno, ENOTTY);
        (void)close(pipeEnds[0]);
        (void)close(pipeEnds[1]);
    });
}

}  // namespace
}  // namespace nyq::platform
