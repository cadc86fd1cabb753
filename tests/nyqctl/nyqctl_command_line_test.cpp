// SPDX-License-Identifier: MIT
// nyqctl's command line as a new user types it: the global options after the command too, an unknown
// command named with the nearest one, a baud rate out of range, every file a command names checked
// before the port opens, and a run or script checked whole before its first step.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json_records.h"
#include "nyqctl_paths.h"
#include "tool_process.h"
#include "unknown_command.h"

namespace nyq::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

// Opening the emulator's port takes 1.5 s: a command that ends sooner never opened it.
constexpr milliseconds kBeforeAnyOpen{1400};

struct TimedRun {
    ToolRun run;
    milliseconds took;
};

TimedRun Timed(const std::vector<std::string>& arguments, const std::string& input = "") {
    const auto start = std::chrono::steady_clock::now();
    ToolRun run = RunTool(kNyqctlPath, arguments, input);
    return {run, std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start)};
}

TEST(NyqctlCommandLine, GlobalOptionsComeBeforeOrAfterTheCommand) {
    const std::vector<std::vector<std::string>> lines = {
        {"status", "--sim", "--json"},
        {"--json", "control", "0", "--sim"},
        {"control", "0", "--port", "COM1", "--sim", "--json", "--baud", "19200"},
        {"config", "get", TemporaryPath("after.bin"), "--json", "--sim"},
    };
    for (const auto& line : lines) {
        const ToolRun run = RunTool(kNyqctlPath, line);
        EXPECT_EQ(run.exitStatus, 0) << line[0] << ": " << run.errorText;
        const std::vector<json> records = JsonRecords(run);
        ASSERT_EQ(records.size(), 1u) << line[0];
        EXPECT_EQ(records[0]["ok"], true) << line[0];
    }
}

TEST(NyqctlCommandLine, UnknownCommandIsNamedWithTheNearestOne) {
    const struct {
        std::vector<std::string> line;
        const char* message;
    } cases[] = {
        {{"statsu"}, "unknown command \"statsu\": did you mean \"status\"?"},
        {{"--sim", "contrl", "0"}, "unknown command \"contrl\": did you mean \"control\"?"},
        {{"config", "gett", "word.bin"}, "unknown command \"config gett\": did you mean \"config get\"?"},
        {{"--port", "COM2", "ps2", "inof"}, "unknown command \"ps2 inof\": did you mean \"ps2 info\"?"},
        {{"frobnicate"}, "unknown command \"frobnicate\"; the commands are: version, errors, status"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(kNyqctlPath, c.line);
        EXPECT_EQ(run.exitStatus, 2) << c.message;
        EXPECT_NE(run.errorText.find(c.message), std::string::npos) << run.errorText;
        EXPECT_EQ(run.errorText.find("A subcommand is required"), std::string::npos) << run.errorText;
    }
    // A misspelt option is named as such, and the value after it is not taken for a command.
    const ToolRun misspeltOption = RunTool(kNyqctlPath, {"--prot", "COM3", "status"});
    EXPECT_EQ(misspeltOption.exitStatus, 2);
    EXPECT_NE(misspeltOption.errorText.find("--prot"), std::string::npos) << misspeltOption.errorText;
    EXPECT_EQ(misspeltOption.errorText.find("unknown command"), std::string::npos)
        << misspeltOption.errorText;
    std::vector<std::string> json = {"--json", "statsu"};
    const std::vector<nlohmann::json> records = JsonRecords(RunTool(kNyqctlPath, json));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["exit"], 2);
    EXPECT_EQ(records[0]["message"], "unknown command \"statsu\": did you mean \"status\"?");
}

TEST(NyqctlCommandLine, EditDistanceCountsASwapOfNeighboursAsOne) {
    EXPECT_EQ(tool::EditDistance("statsu", "status"), 1u);
    EXPECT_EQ(tool::EditDistance("stat", "status"), 2u);
    EXPECT_EQ(tool::EditDistance("", "run"), 3u);
    EXPECT_EQ(tool::EditDistance("watch", "watch"), 0u);
}

TEST(NyqctlCommandLine, BaudRateOutOfRangeGivesTheLibrarysRange) {
    for (const char* baud : {"0", "99", "921601", "-5"}) {
        const ToolRun run = RunTool(kNyqctlPath, {"--sim", "--baud", baud, "status"});
        EXPECT_EQ(run.exitStatus, 2) << baud;
        EXPECT_NE(run.errorText.find("100 to 921600"), std::string::npos) << run.errorText;
        EXPECT_LT(run.errorText.size(), 200u) << run.errorText;
    }
}

// A FIFO and a folder of the test's own.
class NyqctlFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        (void)std::remove(fifo.c_str());
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        (void)rmdir(folder.c_str());
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    void TearDown() override {
        (void)std::remove(fifo.c_str());
        (void)rmdir(folder.c_str());
    }

    const std::string fifo = TemporaryPath("files.fifo");
    const std::string folder = TemporaryPath("files.folder");
};

// Each file is refused with its reason before the port or channel opens (and a FIFO is never waited
// on): exit 4 for a file that cannot be read or written.
TEST_F(NyqctlFiles, EveryFileIsCheckedBeforeThePortOpens) {
    const struct {
        std::vector<std::string> line;
        std::string message;
    } cases[] = {
        {{"firmware", "missing.hex"}, "missing.hex refused: no such file"},
        {{"firmware", "--bin", "missing.bin"}, "missing.bin refused: no such file"},
        {{"ps2", "firmware", "missing.bin"}, "missing.bin refused: no such file"},
        {{"firmware", fifo}, fifo + " refused: not a regular file"},
        {{"config", "get", "/no/such/dir/w.cfg"},
         "cannot write /no/such/dir/w.cfg: it is in /no/such/dir, which does not exist"},
        {{"config", "get", fifo}, "cannot write " + fifo + ": it is a FIFO, not a regular file"},
        {{"config", "get", folder}, "cannot write " + folder + ": it is a folder, not a regular file"},
        {{"config", "get", "/dev/null"}, "cannot write /dev/null: it is a device, not a regular file"},
        {{"ps2", "config", "get", fifo}, "cannot write " + fifo + ": it is a FIFO, not a regular file"},
        {{"ps2", "config", "get", "/no/such/dir/w.cfg"}, "which does not exist"},
        {{"config", "set", fifo}, "cannot read " + fifo + ": it is not a regular file"},
        {{"ps2", "config", "set", "/no/such/word.bin"}, "cannot read /no/such/word.bin: it does not exist"},
        {{"script", "/dev/zero"}, "cannot read /dev/zero: it is not a regular file"},
        {{"script", fifo}, "cannot read " + fifo + ": it is not a regular file"},
        {{"script", "/no/such/script.nyq"}, "cannot read /no/such/script.nyq: it does not exist"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--sim", "--json"};
        arguments.insert(arguments.end(), c.line.begin(), c.line.end());
        const TimedRun timed = Timed(arguments);
        const std::string what = c.line[0] + " " + c.line.back();
        EXPECT_EQ(timed.run.exitStatus, 4) << what << ": " << timed.run.errorText;
        EXPECT_LT(timed.took, kBeforeAnyOpen) << what;
        EXPECT_NE(timed.run.errorText.find(c.message), std::string::npos)
            << what << ": " << timed.run.errorText;
        const std::vector<json> records = JsonRecords(timed.run);
        ASSERT_EQ(records.size(), 1u) << what;
        EXPECT_EQ(records[0]["exit"], 4) << what;
        EXPECT_EQ(records[0].count("open_ms"), 0u) << what;
    }
}

TEST_F(NyqctlFiles, ScriptAboveItsSizeIsRefusedFromItsSize) {
    const std::string big = TemporaryPath("big.nyq");
    std::ofstream(big).close();
    ASSERT_EQ(truncate(big.c_str(), 4LL << 30), 0);
    const TimedRun timed = Timed({"--sim", "script", big});
    EXPECT_EQ(timed.run.exitStatus, 4);
    EXPECT_LT(timed.took, kBeforeAnyOpen);
    EXPECT_NE(timed.run.errorText.find("holds 4294967296 bytes, more than the 1024 KiB a script may hold"),
              std::string::npos)
        << timed.run.errorText;
    (void)std::remove(big.c_str());
    const TimedRun piped = Timed({"--sim", "script", "-"}, std::string(1024 * 1024 + 1, '\n'));
    EXPECT_EQ(piped.run.exitStatus, 4);
    EXPECT_NE(piped.run.errorText.find("longer than 1024 KiB"), std::string::npos) << piped.run.errorText;
}

// A script is checked whole before its first step: a step that cannot run as written (a typo, a file
// it cannot read or write) stops it before the reader is touched, and names the step.
TEST(NyqctlScriptCheck, NoStepRunsWhenOneCannotRunAsWritten) {
    const struct {
        const char* what;
        std::string script;
        int exitStatus;
        std::string message;
    } cases[] = {
        {"typo", "status\ncontrol 0\nstatsu\n", 2,
         "step 3: unknown command \"statsu\": did you mean \"status\"?"},
        {"bad option", "status\ncontrol 0 --frob\n", 2, "step 2: "},
        {"bad bytes", "# a comment\nstatus\nwrite \"02 1\"\n", 2, "is not a sequence of hexadecimal bytes"},
        {"missing firmware", "status\n\nfirmware missing.hex\n", 4, "missing.hex refused: no such file"},
        {"output folder", "status\nconfig get /no/such/dir/w.cfg\n", 4, "which does not exist"},
        {"nested run", "status\nrun status\n", 2, "cannot be a step of another run or script"},
        {"open quote", "status\ncontrol 12 '00\n", 2, "a quote is not closed"},
    };
    for (const auto& c : cases) {
        const std::string path = TemporaryPath("check.nyq");
        std::ofstream(path) << c.script;
        const TimedRun timed = Timed({"--sim", "--json", "script", path});
        EXPECT_EQ(timed.run.exitStatus, c.exitStatus) << c.what << ": " << timed.run.errorText;
        EXPECT_LT(timed.took, kBeforeAnyOpen) << c.what;
        EXPECT_NE(timed.run.errorText.find(c.message), std::string::npos)
            << c.what << ": " << timed.run.errorText;
        EXPECT_NE(timed.run.errorText.find("no step was run"), std::string::npos) << timed.run.errorText;
        for (const json& record : JsonRecords(timed.run)) {
            EXPECT_EQ(record["ok"], false) << c.what << ": " << record.dump();
        }
        (void)std::remove(path.c_str());
    }
}

TEST(NyqctlScriptCheck, StepsOfAGoodScriptRunOnceEach) {
    const TimedRun timed =
        Timed({"--sim", "--json", "script", "-"}, "status\n# twice\ncontrol 0\ncontrol 0\n");
    ASSERT_EQ(timed.run.exitStatus, 0) << timed.run.errorText;
    const std::vector<json> records = JsonRecords(timed.run);
    ASSERT_EQ(records.size(), 4u);
    for (int step = 1; step <= 3; ++step) {
        EXPECT_EQ(records[static_cast<size_t>(step - 1)]["step"], step);
    }
    EXPECT_EQ(records[3]["steps"], 3);
    const ToolRun run = RunTool(kNyqctlPath, {"--sim", "run", "status", "contrl 0"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.outputLines.size(), 0u) << "step 1 ran: " << run.outputLines[0];
    EXPECT_NE(run.errorText.find("step 2: unknown command \"contrl\": did you mean \"control\"?"),
              std::string::npos)
        << run.errorText;
}

// JSON is UTF-8 whatever bytes a file name holds: a name in UTF-8 stands as it is, bytes that are no
// UTF-8 become U+FFFD (the parser refuses any JSON that is not UTF-8).
TEST(NyqctlJsonText, FileNamesAreUtf8) {
    const struct {
        std::string leaf;
        std::string shown;
    } cases[] = {
        {"w\xC3\xB6rt.bin", "w\xC3\xB6rt.bin"},
        {"bad\xFF\xC3.bin", "bad\xEF\xBF\xBD\xEF\xBF\xBD.bin"},
        {"cut\xE2\x82.bin", "cut\xEF\xBF\xBD\xEF\xBF\xBD.bin"},
        {"surrogate\xED\xA0\x80.bin", "surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.bin"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(kNyqctlPath, {"--json", "config", "get", "/no/such/dir/" + c.leaf});
        EXPECT_EQ(run.exitStatus, 4) << run.errorText;
        ASSERT_EQ(run.outputLines.size(), 1u);
        const json record = json::parse(run.outputLines[0]);
        EXPECT_NE(record["message"].get<std::string>().find("/no/such/dir/" + c.shown), std::string::npos)
            << record["message"];
    }
}

}  // namespace
}  // namespace nyq::testing
