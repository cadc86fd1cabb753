// Line definitions put into force on a pseudo-terminal and read back from it, and the translation of
// a definition into termios for what a pty does not keep (it carries every byte as 8 bits without
// parity whatever is asked).
#include <gtest/gtest.h>
#include <termios.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/line_definition.h"
#include "platform/posix/posix_line_settings.h"
#include "platform/posix/posix_line_speed.h"
#include "platform/posix/posix_serial_device.h"
#include "pty/pseudo_terminal.h"

namespace nyq::platform {
namespace {

using sim::PseudoTerminal;

struct Expected {
    const char* definition;
    uint32_t rate;
    tcflag_t size;
    tcflag_t parity;  // PARENB, PARODD and CMSPAR as asked
    bool twoStopBits;
    bool rtsCts;
    bool xonXoff;
};

constexpr tcflag_t kParityBits = PARENB | PARODD | CMSPAR;

const Expected kDefinitions[] = {
    {"115200,n,8,1", 115200, CS8, 0, false, false, false},
    {"9600,e,7,2,x", 9600, CS7, PARENB, true, false, true},
    {"1200,m,5,1.5", 1200, CS5, PARENB | PARODD | CMSPAR, true, false, false},
    {"19200,o,6,1,p", 19200, CS6, PARENB | PARODD, false, true, false},
    {"4800,s,8,2", 4800, CS8, PARENB | CMSPAR, true, false, false},
    // Rates without a Bxxx constant go through termios2.
    {"100,n,8,1", 100, CS8, 0, false, false, false},
    {"250000,e,8,1,p", 250000, CS8, PARENB, false, true, false},
    {"921600,n,8,1", 921600, CS8, 0, false, false, false},
    // The mode-command syntax's short forms of the common rates and its upper-case letters.
    {"96,N,8,1", 9600, CS8, 0, false, false, false},
    {"19,E,7,1,X", 19200, CS7, PARENB, false, false, true},
};

void PrintTo(const Expected& e, std::ostream* out) {
    *out << e.definition;
}

class DefinitionOnPty : public ::testing::TestWithParam<Expected> {};

TEST_P(DefinitionOnPty, IsInForceAfterwards) {
    const Expected& e = GetParam();
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    auto device = OpenPosixSerialDevice(pty.SlavePath());
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->ApplyDefinition(e.definition));

    termios now{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &now), 0);
    uint32_t rate = 0;
    ASSERT_TRUE(ReadLineSpeed(pty.SlaveFd(), &rate));
    EXPECT_EQ(rate, e.rate);
    // What a pty keeps of the parity: odd against even, and stick parity.
    EXPECT_EQ(now.c_cflag & (PARODD | CMSPAR), e.parity & (PARODD | CMSPAR));
    EXPECT_EQ((now.c_cflag & CSTOPB) != 0, e.twoStopBits);
    EXPECT_EQ((now.c_cflag & CRTSCTS) != 0, e.rtsCts);
    EXPECT_EQ((now.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), e.xonXoff);
    EXPECT_EQ(now.c_iflag & (IXON | IXOFF | IXANY), e.xonXoff ? IXON | IXOFF : 0U);
    EXPECT_NE(now.c_cflag & CLOCAL, 0U);
    EXPECT_NE(now.c_cflag & CREAD, 0U);
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0U);
    EXPECT_EQ(now.c_oflag & OPOST, 0U);
}

TEST_P(DefinitionOnPty, TranslatesEveryFieldIntoTermios) {
    const Expected& e = GetParam();
    LineDefinition line;
    ASSERT_TRUE(ParseLineDefinition(e.definition, &line));
    termios previous{};
    previous.c_cflag = CS7 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | B300;
    previous.c_iflag = IXON | IXOFF | IXANY | ICRNL;
    previous.c_lflag = ICANON | ECHO;
    termios wanted{};
    const bool standard = BuildLineSettings(previous, line, &wanted);
    EXPECT_EQ(wanted.c_cflag & CSIZE, e.size);
    EXPECT_EQ(wanted.c_cflag & kParityBits, e.parity);
    EXPECT_EQ((wanted.c_cflag & CSTOPB) != 0, e.twoStopBits);
    EXPECT_EQ((wanted.c_cflag & CRTSCTS) != 0, e.rtsCts);
    EXPECT_EQ(wanted.c_iflag & (IXON | IXOFF | IXANY | ICRNL), e.xonXoff ? IXON | IXOFF : 0U);
    EXPECT_EQ(wanted.c_lflag & (ICANON | ECHO), 0U);
    EXPECT_EQ(wanted.c_cc[VMIN], 1);
    EXPECT_EQ(wanted.c_cc[VTIME], 0);
    EXPECT_EQ(standard, e.rate != 100 && e.rate != 250000);
    if (standard) {
        EXPECT_NE(cfgetospeed(&wanted), static_cast<speed_t>(B300));
        EXPECT_EQ(cfgetispeed(&wanted), cfgetospeed(&wanted));
    }
}

INSTANTIATE_TEST_SUITE_P(Definitions, DefinitionOnPty, ::testing::ValuesIn(kDefinitions));

// Definitions that cannot be read change nothing on the line.
TEST(DefinitionOnPtyRefused, LeavesTheLineAsItWas) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    auto device = OpenPosixSerialDevice(pty.SlavePath());
    ASSERT_NE(device, nullptr);
    // An arbitrary rate first: it is the one that termios alone could not put back.
    ASSERT_TRUE(device->ApplyDefinition("250000,o,8,2,x"));
    termios before{};
    ASSERT_EQ(tcgetattr(pty.SlaveFd(), &before), 0);

    const char* const refused[] = {nullptr,      "",           "9600",       "9600,n,8",     "9600,q,8,1",
                                   "9600,n,9,1", "9600,n,4,1", "9600,n,8,3", "9600,n,8,1,z", "9600,n,8,1,p,x",
                                   "0,n,8,1",    "x600,n,8,1", "9600;n;8;1", "9600,,8,1"};
    for (const char* definition : refused) {
        EXPECT_FALSE(device->ApplyDefinition(definition)) << (definition != nullptr ? definition : "null");
        termios after{};
        ASSERT_EQ(tcgetattr(pty.SlaveFd(), &after), 0);
        EXPECT_EQ(after.c_cflag, before.c_cflag);
        EXPECT_EQ(after.c_iflag, before.c_iflag);
        uint32_t rate = 0;
        ASSERT_TRUE(ReadLineSpeed(pty.SlaveFd(), &rate));
        EXPECT_EQ(rate, 250000U);
    }
}

// From an arbitrary rate back to a standard one and on to another arbitrary one.
TEST(DefinitionOnPtySequence, EachRateReplacesTheOneBefore) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    auto device = OpenPosixSerialDevice(pty.SlavePath());
    ASSERT_NE(device, nullptr);
    const struct {
        const char* definition;
        uint32_t rate;
    } steps[] = {
        {"250000,n,8,1", 250000}, {"9600,n,8,1", 9600}, {"31250,n,8,1", 31250}, {"921600,n,8,1", 921600}};
    for (const auto& step : steps) {
        ASSERT_TRUE(device->ApplyDefinition(step.definition)) << step.definition;
        uint32_t rate = 0;
        ASSERT_TRUE(ReadLineSpeed(pty.SlaveFd(), &rate));
        EXPECT_EQ(rate, step.rate) << step.definition;
        termios now{};
        ASSERT_EQ(tcgetattr(pty.SlaveFd(), &now), 0);
        EXPECT_EQ(now.c_cflag & CIBAUD, 0U) << step.definition;
    }
}

}  // namespace
}  // namespace nyq::platform
