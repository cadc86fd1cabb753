// SPDX-License-Identifier: MIT
// nyq_modem_lines end to end: it runs this test program again as its command, whose child test
// drives the lines of a pty through the POSIX device and sees the lines the tool was told to give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/posix_serial_device.h"
#include "pty/pseudo_terminal.h"
#include "support/program_exit_status.h"

namespace nyq::platform {
namespace {

constexpr int kToolUnsupported = 77;

// Runs only as the tool's command (the parent test below asks for it by name).
TEST(ModemLinesToolChild, DISABLED_SeesTheLinesTheToolGives) {
    sim::PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen());
    auto device = OpenPosixSerialDevice(pty.SlavePath());
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->EscapeFunction(LineFunction::kSetRts));
    uint32_t status = 0;
    ASSERT_TRUE(device->GetModemStatus(&status));
    EXPECT_EQ(status, kModemCtsOn | kModemRlsdOn);
    EXPECT_TRUE(device->EscapeFunction(LineFunction::kClearRts));
}

using testing::ExitStatusOf;

// This program's own path: the tool is to run it again, not itself.
std::string SelfPath() {
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

TEST(ModemLinesTool, AnswersTheModemLineCallsOfItsCommand) {
    char trace[] = "/tmp/nyq_modem_lines_trace_XXXXXX";
    const int traceFile = mkstemp(trace);
    ASSERT_GE(traceFile, 0);
    (void)close(traceFile);
    const int exitCode = ExitStatusOf({NYQ_MODEM_LINES_PATH, "--cts", "on", "--dsr", "off", "--dcd", "on",
                                       "--trace", trace, "--", SelfPath(), "--gtest_also_run_disabled_tests",
                                       "--gtest_filter=ModemLinesToolChild.*"});
    std::ifstream traceStream(trace);
    std::stringstream changes;
    changes << traceStream.rdbuf();
    (void)std::remove(trace);
    if (exitCode == kToolUnsupported) {
        GTEST_SKIP() << "seccomp user notification is not available here";
    }
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(changes.str(), "RTS=on DTR=off\nRTS=off DTR=off\n");
}

TEST(ModemLinesTool, PassesOnTheExitStatusAndRefusesBadUsage) {
    const int status = ExitStatusOf({NYQ_MODEM_LINES_PATH, "--", "/bin/sh", "-c", "exit 3"});
    if (status == kToolUnsupported) {
        GTEST_SKIP() << "seccomp user notification is not available here";
    }
    EXPECT_EQ(status, 3);
    EXPECT_EQ(ExitStatusOf({NYQ_MODEM_LINES_PATH, "--", "/nonexistent/command"}), 127);
    EXPECT_EQ(ExitStatusOf({NYQ_MODEM_LINES_PATH, "--cts", "maybe", "--", "/bin/true"}), 64);
    EXPECT_EQ(ExitStatusOf({NYQ_MODEM_LINES_PATH, "--cts", "on"}), 64);
}

}  // namespace
}  // namespace nyq::platform
