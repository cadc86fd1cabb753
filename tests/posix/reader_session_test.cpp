// SPDX-License-Identifier: MIT
// A whole reader session on a pseudo-terminal through the POSIX backend: NYQOpen raises RTS, the
// status follows CTS, bytes cross the line both ways, NYQConfigCOM changes the line, and a hang-up
// ends the calls. These wait the session's real 1500 ms at open and at close.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "NYQLib.h"
#include "platform/platform.h"
#include "platform/posix/posix_line_speed.h"
#include "platform/posix/posix_serial_device.h"
#include "posix/pty_platform.h"
#include "posix/supervised_thread.h"
#include "pty/pseudo_terminal.h"
#include "session/reader_open.h"

namespace nyq {
namespace {

using sim::ModemLineState;
using sim::PseudoTerminal;
using std::chrono::milliseconds;
using testing::PtyPlatform;
using testing::RunWithModemLines;

class PtySession : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(pty.IsOpen()); }

    uint32_t LineRate() {
        uint32_t rate = 0;
        EXPECT_TRUE(platform::ReadLineSpeed(pty.SlaveFd(), &rate));
        return rate;
    }
    tcflag_t LineFlags() {
        termios now{};
        EXPECT_EQ(tcgetattr(pty.SlaveFd(), &now), 0);
        return now.c_cflag;
    }

    PseudoTerminal pty;
    PtyPlatform platform{pty.SlavePath()};
    ModemLineState lines;
};

TEST_F(PtySession, OpensRaisesRtsFollowsCtsAndMovesBytes) {
    std::string whyNot;
    const bool ran = RunWithModemLines(
        lines,
        [&] {
            CNYQ* session = OpenReader("com3", 9600, 1, 300, platform);
            ASSERT_NE(session, nullptr);
            const NYQHandle reader = ToHandle(session);
            EXPECT_TRUE(lines.Rts());

            lines.SetInputs(TIOCM_CTS);
            EXPECT_EQ(NYQGetStatus(reader), 1);
            lines.SetInputs(0);
            EXPECT_EQ(NYQGetStatus(reader), 0);
            lines.SetInputs(TIOCM_CTS);

            const std::vector<unsigned char> command = {0x02, 0x05, 0x00, 0x00, 0x07};
            EXPECT_EQ(NYQWrite(reader, command.data(), static_cast<int>(command.size())), 5);
            EXPECT_EQ(pty.Receive(command.size(), milliseconds(1000)), command);

            const std::vector<unsigned char> answer = {0x02, 0x00, 0x02, 0x90, 0x00, 0x90};
            ASSERT_TRUE(pty.Send(answer));
            std::vector<unsigned char> buffer(answer.size());
            int got = 0;
            EXPECT_EQ(NYQRead(reader, buffer.data(), static_cast<int>(buffer.size()), &got), 6);
            EXPECT_EQ(buffer, answer);

            // Nothing comes: the read gives up after the read timeout given at open.
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(NYQRead(reader, buffer.data(), 1, &got), 0);
            const auto waited = std::chrono::steady_clock::now() - start;
            EXPECT_GE(waited, milliseconds(250));
            EXPECT_LT(waited, milliseconds(3000));
            EXPECT_EQ(NYQGetLastError(reader), NYQ_ERR_READ);

            // Explicit settings reach the line, and the restore flag brings back those of the open.
            EXPECT_EQ(NYQConfigCOM(reader, 0, 250000, 8, NYQ_PARITY_ODD, NYQ_STOPBITS_2, NYQ_FLOW_HARDWARE),
                      1);
            EXPECT_EQ(LineRate(), 250000U);
            EXPECT_EQ(LineFlags() & (PARODD | CMSPAR | CSTOPB | CRTSCTS), PARODD | CSTOPB | CRTSCTS);
            EXPECT_EQ(NYQConfigCOM(reader, 0, 19200, 7, NYQ_PARITY_SPACE, NYQ_STOPBITS_1, NYQ_FLOW_NONE), 1);
            EXPECT_EQ(LineRate(), 19200U);
            EXPECT_EQ(LineFlags() & (PARODD | CMSPAR | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CMSPAR));
            EXPECT_EQ(NYQConfigCOM(reader, 1, 0, 0, 0, 0, 0), 1);
            EXPECT_EQ(LineRate(), 9600U);
            EXPECT_EQ(LineFlags() & (PARODD | CMSPAR | CSTOPB | CRTSCTS), 0U);

            // The reader hangs up: every call fails at once instead of waiting for it.
            pty.CloseMaster();
            const auto hungUp = std::chrono::steady_clock::now();
            EXPECT_EQ(NYQRead(reader, buffer.data(), static_cast<int>(buffer.size()), &got), 0);
            EXPECT_EQ(NYQWrite(reader, command.data(), static_cast<int>(command.size())), 0);
            EXPECT_EQ(NYQGetStatus(reader), 0);
            EXPECT_LT(std::chrono::steady_clock::now() - hungUp, milliseconds(1000));

            EXPECT_EQ(NYQClose(reader), 1);
        },
        &whyNot);
    if (!ran) {
        GTEST_SKIP() << whyNot;
    }
}

// A USB-serial adapter has no COMn: NYQOpen takes its absolute path and opens it as it opens COMn,
// with the same settings, timeouts, RTS and exclusivity. The pty stands in for /dev/ttyUSB0.
TEST_F(PtySession, AbsoluteDevicePathOpensLikeAComPort) {
    std::string whyNot;
    const bool ran = RunWithModemLines(
        lines,
        [&] {
            const NYQHandle reader = NYQOpen(pty.SlavePath().c_str(), 19200, NYQ_PARITY_EVEN, 300);
            ASSERT_NE(reader, nullptr);
            EXPECT_TRUE(lines.Rts());
            EXPECT_EQ(LineRate(), 19200U);

            // Held: neither a second session nor another opener of the device gets it.
            EXPECT_EQ(NYQOpen(pty.SlavePath().c_str(), 19200, 0, 300), nullptr);
            EXPECT_EQ(platform::OpenPosixSerialDevice(pty.SlavePath()), nullptr);

            lines.SetInputs(TIOCM_CTS);
            const std::vector<unsigned char> command = {0x02, 0x05, 0x00, 0x00, 0x07};
            EXPECT_EQ(NYQWrite(reader, command.data(), static_cast<int>(command.size())), 5);
            EXPECT_EQ(pty.Receive(command.size(), milliseconds(1000)), command);

            // The read timeout given at open is in force.
            unsigned char byte = 0;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(NYQRead(reader, &byte, 1, nullptr), 0);
            EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(250));

            EXPECT_EQ(NYQClose(reader), 1);
            EXPECT_NE(platform::OpenPosixSerialDevice(pty.SlavePath()), nullptr);
        },
        &whyNot);
    if (!ran) {
        GTEST_SKIP() << whyNot;
    }
}

// Names that are neither COMn nor an openable absolute tty path give null at once.
TEST_F(PtySession, DevicePathsThatNameNoTtyAreRefused) {
    const std::string relative = pty.SlavePath().substr(1);
    for (const std::string& name :
         {relative, std::string("/dev/nyq-no-such-device"), std::string("/"), std::string("/dev/null")}) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(NYQOpen(name.c_str(), 9600, 0, 300), nullptr) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1400)) << name;
    }
    EXPECT_NE(platform::OpenPosixSerialDevice(pty.SlavePath()), nullptr);
}

// Without modem lines RTS cannot be raised: the open fails at once and leaves the port free.
TEST_F(PtySession, OpenFailsWhenRtsCannotBeRaised) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenReader("COM3", 9600, 0, 1000, platform), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1400));
    EXPECT_EQ(platform.opens, 1);
    EXPECT_NE(platform::OpenPosixSerialDevice(pty.SlavePath()), nullptr);
}

// COM3 exists, COM4 does not: the open of an absent device fails without a hang.
TEST_F(PtySession, OpenOfAnAbsentPortGivesNull) {
    EXPECT_EQ(OpenReader("COM4", 9600, 0, 1000, platform), nullptr);
    EXPECT_EQ(platform.opens, 1);
}

}  // namespace
}  // namespace nyq
