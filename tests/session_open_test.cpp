// SPDX-License-Identifier: MIT
// Opening and closing a reader session: port names, settings, the open's steps and what a failure
// leaves behind, and the fixed waits.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "support/sim_session.h"

namespace nyq {
namespace {

using testing::SimSession;

struct PortNameCase {
    const char* name;
    int expectedIndex;
};

class PortNameTest : public ::testing::TestWithParam<PortNameCase> {};

TEST_P(PortNameTest, MatchesComOneToTenIgnoringCase) {
    EXPECT_EQ(MatchPortName(GetParam().name), GetParam().expectedIndex);
}

INSTANTIATE_TEST_SUITE_P(Names, PortNameTest,
                         ::testing::Values(PortNameCase{"COM1", 0}, PortNameCase{"com3", 2},
                                           PortNameCase{"Com3", 2}, PortNameCase{"cOm10", 9},
                                           PortNameCase{"COM10", 9}, PortNameCase{"COM0", -1},
                                           PortNameCase{"COM11", -1}, PortNameCase{"COM03", -1},
                                           PortNameCase{"COM3 ", -1}, PortNameCase{" COM3", -1},
                                           PortNameCase{"COM", -1}, PortNameCase{"", -1},
                                           PortNameCase{"\\\\.\\COM3", -1}, PortNameCase{nullptr, -1}));

TEST(SessionOpen, UnmatchedNameTouchesNoPort) {
    SimSession sim;
    // The simulated platform, like Windows, has no device paths: an absolute path matches no port.
    for (const char* name : {"COM0", "COM11", "COM03", "COM3 ", "LPT1", "/dev/ttyS2"}) {
        EXPECT_EQ(OpenReader(name, 9600, 0, 300, sim.platform), nullptr) << name;
    }
    EXPECT_EQ(OpenReader(nullptr, 9600, 0, 300, sim.platform), nullptr);
    EXPECT_EQ(sim.platform.OpenAttempts(), 0);
}

TEST(SessionOpen, SettingsOutOfRangeAreRefusedBeforeThePortIsTouched) {
    SimSession sim;
    const struct {
        int baud;
        int parity;
    } cases[] = {{50, 0}, {99, 0}, {921601, 0}, {9600, 5}, {9600, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(sim.Open(c.baud, c.parity), nullptr) << c.baud << "/" << c.parity;
    }
    EXPECT_EQ(sim.platform.OpenAttempts(), 0);
}

TEST(SessionOpen, OpensWithDefinitionTimeoutsAndRtsAndWaits1500ms) {
    SimSession sim;
    const uint64_t before = sim.clock.NowMs();
    ASSERT_NE(sim.Open(19200, 1, 750), nullptr);
    EXPECT_GE(sim.clock.NowMs() - before, 1500u);
    EXPECT_EQ(sim.line->LastDefinition(), "19200,e,8,1");
    EXPECT_TRUE(sim.line->Rts());
    const platform::CommTimeouts t = sim.line->Timeouts();
    EXPECT_EQ(t.writeTotalTimeoutMultiplier, 400u);
    EXPECT_EQ(t.writeTotalTimeoutConstant, 1000u);
    EXPECT_EQ(t.readIntervalTimeout, 500u);
    EXPECT_EQ(t.readTotalTimeoutMultiplier, 500u);
    EXPECT_EQ(t.readTotalTimeoutConstant, 750u);
    EXPECT_EQ(NYQGetLastError(sim.handle), NYQ_OK);
}

TEST(SessionOpen, ReadTimeoutBelowOneMeans1000ms) {
    for (int readTimeout : {0, -5}) {
        SimSession sim;
        ASSERT_NE(sim.Open(9600, 0, readTimeout), nullptr);
        EXPECT_EQ(sim.line->Timeouts().readTotalTimeoutConstant, 1000u) << readTimeout;
    }
}

// Each step of the open that can fail leaves the port closed and no session behind.
TEST(SessionOpen, FailedStepLeavesNothingBehind) {
    const struct {
        const char* what;
        bool sim::LineFaults::*fault;
    } cases[] = {
        {"device", &sim::LineFaults::failOpen},
        {"definition", &sim::LineFaults::refuseLineSettings},
        {"timeouts", &sim::LineFaults::failSetTimeouts},
        {"rts", &sim::LineFaults::failEscape},
    };
    for (const auto& c : cases) {
        SimSession sim;
        sim::LineFaults faults;
        faults.*c.fault = true;
        sim.line->SetFaults(faults);
        EXPECT_EQ(sim.Open(), nullptr) << c.what;
        EXPECT_FALSE(sim.line->IsOpen()) << c.what;
        // The port can be opened again once the fault is gone.
        sim.line->SetFaults(sim::LineFaults{});
        EXPECT_NE(sim.Open(), nullptr) << c.what;
    }
}

TEST(SessionOpen, MissingDeviceAndBusyPortFail) {
    SimSession sim;
    EXPECT_EQ(ToHandle(OpenReader("COM4", 9600, 0, 300, sim.platform)), nullptr);
    ASSERT_NE(sim.Open(), nullptr);
    EXPECT_EQ(ToHandle(OpenReader("COM3", 9600, 0, 300, sim.platform)), nullptr);
}

TEST(SessionOpen, LockThatCannotBeCreatedFailsTheOpenWithoutTouchingThePort) {
    for (int failures : {1, 2}) {
        SimSession sim;
        sim.platform.FailNextMutexes(failures);
        EXPECT_EQ(sim.Open(), nullptr);
        EXPECT_EQ(sim.platform.OpenAttempts(), 0);
    }
}

// The code that a failed open leaves in the session (which NYQOpen then destroys): 1 before the port is
// touched, 2 for every step on the port.
TEST(SessionOpen, SessionCodesOfAFailedOpen) {
    const struct {
        const char* what;
        int baudRate;
        int mutexFailures;
        bool sim::LineFaults::*fault;  // null: none
        int code;
    } cases[] = {
        {"settings", 50, 0, nullptr, NYQ_ERR_GENERAL},
        {"lock", 9600, 1, nullptr, NYQ_ERR_GENERAL},
        {"device", 9600, 0, &sim::LineFaults::failOpen, NYQ_ERR_PORT_SETUP},
        {"definition", 9600, 0, &sim::LineFaults::refuseLineSettings, NYQ_ERR_PORT_SETUP},
        {"timeouts", 9600, 0, &sim::LineFaults::failSetTimeouts, NYQ_ERR_PORT_SETUP},
        {"rts", 9600, 0, &sim::LineFaults::failEscape, NYQ_ERR_PORT_SETUP},
    };
    for (const auto& c : cases) {
        SimSession sim;
        sim::LineFaults faults;
        if (c.fault != nullptr) {
            faults.*c.fault = true;
        }
        sim.line->SetFaults(faults);
        sim.platform.FailNextMutexes(c.mutexFailures);
        CNYQ session(sim.platform);
        EXPECT_FALSE(session.Open(2, c.baudRate, 0, 300)) << c.what;
        EXPECT_EQ(session.GetError(), c.code) << c.what;
        EXPECT_FALSE(sim.line->IsOpen()) << c.what;
    }
}

// Every null result of the open leaves its cause where the platform keeps it (errno here): the
// platform's own for a failing step on the port, the library's where it refuses by itself, also when
// the port was opened and closed again before the failure was reported.
TEST(SessionOpen, FailedOpenLeavesItsCauseInTheSystemError) {
    const struct {
        const char* what;
        const char* name;
        int baudRate;
        int parity;
        int mutexFailures;
        bool sim::LineFaults::*fault;  // null: none
        bool busy;
        int cause;
    } cases[] = {
        {"unknown name", "LPT1", 9600, 0, 0, nullptr, false, EINVAL},
        {"no name", nullptr, 9600, 0, 0, nullptr, false, EINVAL},
        {"settings", "COM3", 50, 0, 0, nullptr, false, EINVAL},
        {"parity", "COM3", 9600, 7, 0, nullptr, false, EINVAL},
        {"lock", "COM3", 9600, 0, 1, nullptr, false, ENOMEM},
        {"no such port", "COM4", 9600, 0, 0, nullptr, false, ENOENT},
        {"busy", "COM3", 9600, 0, 0, nullptr, true, EBUSY},
        {"device", "COM3", 9600, 0, 0, &sim::LineFaults::failOpen, false, EIO},
        {"definition", "COM3", 9600, 0, 0, &sim::LineFaults::refuseLineSettings, false, ENOTTY},
        {"rts", "COM3", 9600, 0, 0, &sim::LineFaults::failEscape, false, ENOTTY},
    };
    for (const auto& c : cases) {
        SimSession sim;
        if (c.busy) {
            ASSERT_NE(sim.Open(), nullptr);
        }
        sim::LineFaults faults;
        if (c.fault != nullptr) {
            faults.*c.fault = true;
        }
        sim.line->SetFaults(faults);
        sim.platform.FailNextMutexes(c.mutexFailures);
        errno = EILSEQ;
        EXPECT_EQ(OpenReader(c.name, c.baudRate, c.parity, 300, sim.platform), nullptr) << c.what;
        EXPECT_EQ(errno, c.cause) << c.what;
    }
}

TEST(SessionClose, ClosesThePortAfter1500msAndFreesIt) {
    SimSession sim;
    ASSERT_NE(sim.Open(), nullptr);
    const uint64_t before = sim.clock.NowMs();
    EXPECT_EQ(NYQClose(sim.handle), 1);
    sim.handle = nullptr;
    EXPECT_GE(sim.clock.NowMs() - before, 1500u);
    EXPECT_FALSE(sim.line->IsOpen());
    EXPECT_NE(sim.Open(), nullptr);
}

// The one test that pays the real waits: on the system clock an open and a close each take 1500 ms.
TEST(SessionRealTime, OpenAndCloseWaitForReal) {
    sim::SimPlatform platform;
    platform.AttachNewLine(3);
    const auto start = std::chrono::steady_clock::now();
    NYQHandle handle = ToHandle(OpenReader("COM3", 9600, 0, 300, platform));
    ASSERT_NE(handle, nullptr);
    const auto opened = std::chrono::steady_clock::now();
    EXPECT_EQ(NYQClose(handle), 1);
    const auto closed = std::chrono::steady_clock::now();
    EXPECT_GE(opened - start, std::chrono::milliseconds(1490));
    EXPECT_GE(closed - opened, std::chrono::milliseconds(1490));
    EXPECT_LT(closed - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace nyq
