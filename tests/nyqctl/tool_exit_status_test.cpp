// SPDX-License-Identifier: MIT
// Every tool answers with the same exit statuses: 0 done, 2 a usage error, 4 a file it cannot write; and
// --help and --version are no errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nyqctl_paths.h"
#include "tool_process.h"

namespace nyq::testing {
namespace {

// Runs each tool once per table row and compares its exit status, and for some rows a piece of its
// standard output. A row flows from the table through the parameterized test into RunTool, which
// starts a fresh process, so the rows do not depend on each other.
struct StatusCase {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    int exitStatus;
    const char* output;  // a text that standard output holds, or null
};

// Keeps failure messages to the case's name instead of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const StatusCase& c) {
    return out << c.name;
}

class ToolExitStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ToolExitStatus, IsTheSharedOne) {
    const StatusCase& c = GetParam();
    const ToolRun run = RunTool(c.program, c.arguments);
    // A tool ended by a signal is reported as 128 plus the signal number, so a crash cannot pass
    // for one of the statuses in the table.
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errorText;
    if (c.output != nullptr) {
        std::string text;
        // RunTool hands the output over as lines without their newlines; joining them again lets
        // one search cover the whole text.
        for (const std::string& line : run.outputLines) {
            text += line + "\n";
        }
        EXPECT_NE(text.find(c.output), std::string::npos) << text;
    }
}

// The bad mask is paired with a path that cannot be written and still expects 2, so the arguments
// must be checked before the file is opened.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolExitStatus,
    ::testing::Values(
        StatusCase{"nyqctl_without_command", kNyqctlPath, {}, 2, nullptr},
        StatusCase{"nyqctl_unknown_option", kNyqctlPath, {"--colour", "status"}, 2, nullptr},
        StatusCase{"nyqctl_help_lists_statuses_and_tasks",
                   kNyqctlPath,
                   {"--help"},
                   0,
                   "3 the port could not be opened"},
        StatusCase{
            "nyqctl_help_for_the_technician", kNyqctlPath, {"--help"}, 0, "nyqctl config get reader.cfg"},
        StatusCase{"nyqctl_version", kNyqctlPath, {"--version"}, 0, "(NYQLib 0.8)"},
        StatusCase{"mkfirmware_without_command", kMkFirmwarePath, {}, 2, nullptr},
        StatusCase{
            "mkfirmware_help_lists_statuses", kMkFirmwarePath, {"--help"}, 0, "4 a file could not be read"},
        StatusCase{"mkfirmware_bad_mask",
                   kMkFirmwarePath,
                   {"bin", "/nonexistent/x.bin", "--mask", "ZZ"},
                   2,
                   nullptr},
        StatusCase{"mkfirmware_unwritable_file", kMkFirmwarePath, {"hex", "/nonexistent/x.hex"}, 4, nullptr}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

}  // namespace
}  // namespace nyq::testing
