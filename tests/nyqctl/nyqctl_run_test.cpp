// SPDX-License-Identifier: MIT
// run and script: several steps on one open session pay the open's and the close's 1.5 s settling
// waits once, and the first failing step ends the run unless --keep-going is given.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json_records.h"
#include "nyqctl_paths.h"
#include "tool_process.h"

namespace nyq::testing {
namespace {

using nlohmann::json;

// Runs nyqctl against its simulator with several steps in one call and checks the JSON records it
// prints: one for each step that ran, then a summary of the whole run. The first test takes the
// elapsed time as proof that the steps share one session. The others cover stopping at a failure,
// reading steps from a file and refusing a nested run.
TEST(NyqctlRun, PaysTheSettlingWaitsOnce) {
    const auto start = std::chrono::steady_clock::now();
    const ToolRun run = RunTool(kNyqctlPath, {"--sim", "--json", "run", "status", "control 0", "control 5",
                                              "config get " + TemporaryPath("run-word.bin"), "status"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    // One open and one close wait 3 s together; a second open would add 3 s more.
    EXPECT_GE(seconds, 2.9);
    // Just under the 6 s that two opens and two closes would take.
    EXPECT_LT(seconds, 5.9);
    const std::vector<json> records = JsonRecords(run);
    ASSERT_EQ(records.size(), 6u);
    int opens = 0;
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(records[i]["step"], i + 1);
        EXPECT_EQ(records[i]["ok"], true);
        // Only the step that opened the port carries open_ms, so the count of such records is the
        // count of opens.
        opens += records[i].contains("open_ms") ? 1 : 0;
    }
    EXPECT_EQ(opens, 1);
    // The 1.5 s wait with 1 ms of tolerance.
    EXPECT_GE(records[0]["open_ms"].get<double>(), 1499.0);
    EXPECT_EQ(records[5]["command"], "run");
    EXPECT_EQ(records[5]["steps"], 5);
}

struct StopCase {
    const char* name;
    std::vector<std::string> options;
    // Counts the step records only; the summary comes on top.
    size_t stepsRun;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name.
std::ostream& operator<<(std::ostream& out, const StopCase& c) {
    return out << c.name;
}

class NyqctlRunStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(NyqctlRunStops, AtTheFirstFailureUnlessToldToGoOn) {
    const StopCase& c = GetParam();
    std::vector<std::string> arguments{"--sim", "--json", "run"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    for (const char* step : {"control 0", "control 4 05", "control 5"}) {
        arguments.emplace_back(step);
    }
    const ToolRun run = RunTool(kNyqctlPath, arguments);
    EXPECT_EQ(run.exitStatus, 1);
    const std::vector<json> records = JsonRecords(run);
    // The second step fails: stopping there gives 2 + 1 records, going on gives 3 + 1. Both runs
    // still exit with 1.
    ASSERT_EQ(records.size(), c.stepsRun + 1);
    EXPECT_EQ(records[1]["error"]["name"], "NYQ_ERR_BAD_PARAM");
    EXPECT_EQ(records.back()["failed"], 1);
    EXPECT_EQ(records.back()["exit"], 1);
}

// The names become parts of test names, which take letters, digits and underscores only, hence
// keep_going without a hyphen.
INSTANTIATE_TEST_SUITE_P(Steps, NyqctlRunStops,
                         ::testing::Values(StopCase{"stops", {}, 2},
                                           StopCase{"keep_going", {"--keep-going"}, 3}),
                         [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.name; });

TEST(NyqctlScript, ReadsItsStepsFromAFileWithQuotesAndComments) {
    const std::string path = TemporaryPath("steps.txt");
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // Four lines but two steps, as the comment line and the blank line do not count. The
        // quotes keep the four bytes together as one argument.
        std::fputs("# echo a block\ncontrol 12 \"00 02 AA BB\"   # the answer repeats it\n\nversion\n", file);
        std::fclose(file);
    }
    const ToolRun run = RunTool(kNyqctlPath, {"--sim", "--json", "script", path});
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    const std::vector<json> records = JsonRecords(run);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["data"], "0002AABB");
    EXPECT_EQ(records[1]["command"], "version");
    EXPECT_EQ(records[2]["steps"], 2);
}

TEST(NyqctlScript, RefusesAStepThatRunsAnotherScript) {
    const ToolRun run = RunTool(kNyqctlPath, {"--json", "run", "run version"});
    EXPECT_EQ(run.exitStatus, 2);
}

}  // namespace
}  // namespace nyq::testing
