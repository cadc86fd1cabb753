// SPDX-License-Identifier: MIT
// Line settings put into force on a pseudo-terminal and read back from it, and their translation into
// termios for what a pty does not keep (it carries every byte as 8 bits without parity whatever is
// asked).
#include <gtest/gtest.h>
#include <termios.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/line_settings.h"
#include "platform/mode_definition.h"
#include "platform/posix/posix_line_settings.h"
#include "platform/posix/posix_line_speed.h"
#include "platform/posix/posix_serial_device.h"
#include "pty/pseudo_terminal.h"

namespace nyq::platform {
namespace {

using sim::PseudoTerminal;

// Puts line settings into force on pseudo-terminals and compares what the terminal then reports
// with what was asked. Each table row runs through two tests: one applies it through the serial
// device and reads the result from the pty's slave descriptor, the other only calls
// BuildLineSettings and inspects the termios it fills. The second covers the data bits and the
// parity enable bit, which a pty does not keep. Two further tests cover refused settings and a
// series of rates on one open device.
struct Expected {
    LineSettings settings;
    uint32_t rate;
    tcflag_t size;
    tcflag_t parity;  // PARENB, PARODD and CMSPAR as asked
    bool twoStopBits;
    bool rtsCts;
    bool xonXoff;
};

// PARENB turns parity on, PARODD picks odd, and CMSPAR makes the bit constant: mark is all three,
// space is PARENB and CMSPAR without PARODD.
constexpr tcflag_t kParityBits = PARENB | PARODD | CMSPAR;

using P = Parity;
using S = StopBits;
using F = FlowControl;

// Termios has a single bit for longer stop bits, so 1.5 expects twoStopBits just as 2 does: the
// 1200 baud row with 5 data bits sets CSTOPB.
const Expected kDefinitions[] = {
    {{115200, P::kNone, 8, S::kOne, F::kNone}, 115200, CS8, 0, false, false, false},
    {{9600, P::kEven, 7, S::kTwo, F::kXonXoff}, 9600, CS7, PARENB, true, false, true},
    {{1200, P::kMark, 5, S::kOneAndHalf, F::kNone}, 1200, CS5, PARENB | PARODD | CMSPAR, true, false, false},
    {{19200, P::kOdd, 6, S::kOne, F::kHardware}, 19200, CS6, PARENB | PARODD, false, true, false},
    {{4800, P::kSpace, 8, S::kTwo, F::kNone}, 4800, CS8, PARENB | CMSPAR, true, false, false},
    // Rates without a Bxxx constant go through termios2.
    {{100, P::kNone, 8, S::kOne, F::kNone}, 100, CS8, 0, false, false, false},
    {{250000, P::kEven, 8, S::kOne, F::kHardware}, 250000, CS8, PARENB, false, true, false},
    {{921600, P::kNone, 8, S::kOne, F::kNone}, 921600, CS8, 0, false, false, false},
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by its definition,
// such as 9600,e,7,2,x, instead of dumping its bytes.
void PrintTo(const Expected& e, std::ostream* out) {
    char text[kModeDefinitionSize];
    *out << (FormatModeDefinition(e.settings, text) ? text : "?");
}

class DefinitionOnPty : public ::testing::TestWithParam<Expected> {};

TEST_P(DefinitionOnPty, IsInForceAfterwards) {
    const Expected& e = GetParam();
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    auto device = OpenPosixSerialDevice(pty.SlavePath());
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->ApplyLineSettings(e.settings));

    // Settings belong to the terminal, not to a descriptor, so the pty's own slave descriptor
    // shows what the device applied through another one.
    termios now{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &now), 0);
    uint32_t rate = 0;
    // The rate is read as a number, since a Bxxx constant cannot express one like 250000.
    ASSERT_TRUE(ReadLineSpeed(pty.SlaveFd(), &rate));
    EXPECT_EQ(rate, e.rate);
    // What a pty keeps of the parity: odd against even, and stick parity.
    EXPECT_EQ(now.c_cflag & (PARODD | CMSPAR), e.parity & (PARODD | CMSPAR));
    EXPECT_EQ((now.c_cflag & CSTOPB) != 0, e.twoStopBits);
    EXPECT_EQ((now.c_cflag & CRTSCTS) != 0, e.rtsCts);
    EXPECT_EQ((now.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), e.xonXoff);
    // The check above would miss a single leftover bit when flow control is off; this one demands
    // that all three are clear then, and that IXANY is never set.
    EXPECT_EQ(now.c_iflag & (IXON | IXOFF | IXANY), e.xonXoff ? IXON | IXOFF : 0U);
    // CLOCAL keeps the terminal from depending on carrier, and CREAD enables the receiver.
    EXPECT_NE(now.c_cflag & CLOCAL, 0U);
    EXPECT_NE(now.c_cflag & CREAD, 0U);
    // Canonical mode would hold bytes back until a line end, ECHO would send them back, and ISIG
    // would turn some into signals; OPOST below could rewrite output.
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0U);
    EXPECT_EQ(now.c_oflag & OPOST, 0U);
}

TEST_P(DefinitionOnPty, TranslatesEveryFieldIntoTermios) {
    const Expected& e = GetParam();
    termios previous{};
    // The starting state sets bits that most rows want clear, so a translation that merely adds
    // flags to the old ones fails. No row asks for 300 baud, so a surviving B300 shows as well.
    previous.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | B300;
    previous.c_iflag = IXON | IXOFF | IXANY | ICRNL;
    previous.c_lflag = ICANON | ECHO;
    termios wanted{};
    const bool standard = BuildLineSettings(previous, e.settings, &wanted);
    EXPECT_EQ(wanted.c_cflag & CSIZE, e.size);
    EXPECT_EQ(wanted.c_cflag & kParityBits, e.parity);
    EXPECT_EQ((wanted.c_cflag & CSTOPB) != 0, e.twoStopBits);
    EXPECT_EQ((wanted.c_cflag & CRTSCTS) != 0, e.rtsCts);
    // ICRNL is in the mask but never expected: left on, it would turn a received 0x0D into 0x0A.
    EXPECT_EQ(wanted.c_iflag & (IXON | IXOFF | IXANY | ICRNL), e.xonXoff ? IXON | IXOFF : 0U);
    EXPECT_EQ(wanted.c_lflag & (ICANON | ECHO), 0U);
    // With VMIN 1 and VTIME 0 a blocking read returns once at least one byte is there and runs no
    // timer of its own.
    EXPECT_EQ(wanted.c_cc[VMIN], 1);
    EXPECT_EQ(wanted.c_cc[VTIME], 0);
    // The result tells whether termios alone can carry the rate: false for 100 and 250000, true
    // for the other rows, 921600 included. Only then do the speed fields checked below hold a
    // usable constant.
    EXPECT_EQ(standard, e.rate != 100 && e.rate != 250000);
    if (standard) {
        EXPECT_NE(cfgetospeed(&wanted), static_cast<speed_t>(B300));
        EXPECT_EQ(cfgetispeed(&wanted), cfgetospeed(&wanted));
    }
}

INSTANTIATE_TEST_SUITE_P(Definitions, DefinitionOnPty, ::testing::ValuesIn(kDefinitions));

// Settings that no backend takes change nothing on the line.
TEST(DefinitionOnPtyRefused, LeavesTheLineAsItWas) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    auto device = OpenPosixSerialDevice(pty.SlavePath());
    ASSERT_NE(device, nullptr);
    // An arbitrary rate first: it is the one that termios alone could not put back.
    ASSERT_TRUE(device->ApplyLineSettings({250000, P::kOdd, 8, S::kTwo, F::kXonXoff}));
    termios before{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &before), 0);

    // Every row differs from the line's present state in rate and flow control, so settings
    // applied in part before the refusal would show in the flags or in the rate.
    const LineSettings refused[] = {
        {9600, P::kNone, 9, S::kOne, F::kNone},        {9600, P::kNone, 4, S::kOne, F::kNone},
        {0, P::kNone, 8, S::kOne, F::kNone},           {9600, P::kNone, 8, S::kOneAndHalf, F::kNone},
        {9600, P::kEven, 6, S::kOneAndHalf, F::kNone}, {9600, P::kNone, 5, S::kTwo, F::kNone},
    };
    for (const LineSettings& settings : refused) {
        EXPECT_FALSE(device->ApplyLineSettings(settings))
            << settings.baudRate << " baud, " << settings.dataBits << " data bits";
        termios after{};
        ASSERT_EQ(tcgetattr(pty.SlaveFd(), &after), 0);
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        uint32_t rate = 0;
        ASSERT_TRUE(ReadLineSpeed(pty.SlaveFd(), &rate));
        // The flags alone cannot tell one arbitrary rate from another, so the number is compared
        // too.
        EXPECT_EQ(rate, 250000U);
    }
}

// From an arbitrary rate back to a standard one and on to another arbitrary one.
TEST(DefinitionOnPtySequence, EachRateReplacesTheOneBefore) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    auto device = OpenPosixSerialDevice(pty.SlavePath());
    ASSERT_NE(device, nullptr);
    // The device stays open across the steps, so each rate has to displace what the previous one
    // left in the terminal.
    for (const uint32_t step : {250000U, 9600U, 31250U, 921600U}) {
        LineSettings settings;
        settings.baudRate = step;
        ASSERT_TRUE(device->ApplyLineSettings(settings)) << step;
        uint32_t rate = 0;
        ASSERT_TRUE(ReadLineSpeed(pty.SlaveFd(), &rate));
        EXPECT_EQ(rate, step);
        termios now{};
        ASSERT_EQ(tcgetattr(pty.SlaveFd(), &now), 0);
        // Zero input-speed bits make the input follow the output rate; bits left from an arbitrary
        // rate would give the receiver a speed of its own.
        EXPECT_EQ(now.c_cflag & CIBAUD, 0U) << step;
    }
}

}  // namespace
}  // namespace nyq::platform
