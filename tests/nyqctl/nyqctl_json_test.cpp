// SPDX-License-Identifier: MIT
// --json on every command: each line of standard output is one JSON object that names the command and
// says whether it succeeded, with the command's data, and the exit status matches it.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "case_names.h"
#include "nyqctl_paths.h"
#include "tool_process.h"

namespace nyq::testing {
namespace {

using nlohmann::json;

struct JsonCase {
    const char* name;
    std::vector<std::string> arguments;  // after --json
    std::string input;                   // standard input
    int exitStatus;
    std::string command;  // of the last record
    bool ok;              // of the last record
    const char* field;    // a field the last record must have, or null
};

std::ostream& operator<<(std::ostream& out, const JsonCase& c) {
    return out << c.name;
}

class NyqctlJson : public ::testing::TestWithParam<JsonCase> {
  protected:
    static void SetUpTestSuite() {
        // A firmware file and a configuration word for the commands that take one.
        RunTool(kMkFirmwarePath, {"hex", FirmwarePath(), "--records", "20"});
        RunTool(kMkFirmwarePath, {"bin", ImagePath(), "--records", "6", "--length", "16"});
        std::ofstream word(WordPath(), std::ios::binary);
        word << std::string(128, '\x5A');
    }
    static std::string FirmwarePath() { return TemporaryPath("json-firmware.hex"); }
    static std::string WordPath() { return TemporaryPath("json-word.bin"); }
    static std::string ImagePath() { return TemporaryPath("json-image.bin"); }
};

TEST_P(NyqctlJson, EveryLineIsOneObjectOfTheCommand) {
    const JsonCase& c = GetParam();
    std::vector<std::string> arguments{"--json"};
    for (const std::string& argument : c.arguments) {
        arguments.push_back(argument == "WORD"       ? WordPath()
                            : argument == "FIRMWARE" ? FirmwarePath()
                            : argument == "IMAGE"    ? ImagePath()
                                                     : argument);
    }
    const ToolRun run = RunTool(kNyqctlPath, arguments, c.input);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errorText;
    ASSERT_FALSE(run.outputLines.empty()) << run.errorText;
    json last;
    for (const std::string& line : run.outputLines) {
        json record;
        ASSERT_NO_THROW(record = json::parse(line)) << line;
        ASSERT_TRUE(record.is_object()) << line;
        ASSERT_TRUE(record.contains("command") && record["command"].is_string()) << line;
        ASSERT_TRUE(record.contains("ok") && record["ok"].is_boolean()) << line;
        last = record;
    }
    EXPECT_EQ(last["command"], c.command) << run.outputLines.back();
    EXPECT_EQ(last["ok"], c.ok) << run.outputLines.back();
    if (!c.ok) {
        EXPECT_EQ(last["exit"], c.exitStatus) << run.outputLines.back();
    }
    if (c.field != nullptr) {
        EXPECT_TRUE(last.contains(c.field)) << run.outputLines.back();
    }
}

const JsonCase kJsonCases[] = {
    {"version", {"version"}, "", 0, "version", true, "minor"},
    {"errors", {"errors"}, "", 0, "errors", true, "errors"},
    {"ports", {"ports"}, "", 0, "ports", true, "ports"},
    {"status", {"--sim", "status"}, "", 0, "status", true, "ready"},
    {"write_and_read", {"--sim", "write", "02 05 00 00 07", "--read", "6"}, "", 0, "write", true, "data"},
    {"read_finds_nothing", {"--sim", "--timeout", "100", "read", "4"}, "", 1, "read", false, "error"},
    {"control", {"--sim", "control", "0"}, "", 0, "control", true, "data"},
    {"control_refused", {"--sim", "control", "4", "05"}, "", 1, "control", false, "error"},
    {"reset", {"--sim", "reset"}, "", 0, "reset", true, "reset"},
    {"config_get", {"--sim", "config", "get", "WORD"}, "", 0, "config get", true, "data"},
    {"config_set", {"--sim", "config", "set", "WORD"}, "", 0, "config set", true, "data"},
    {"firmware", {"--sim", "firmware", "FIRMWARE"}, "", 0, "firmware", true, "records"},
    {"firmware_refused", {"--sim", "firmware", "IMAGE"}, "", 1, "firmware", false, "reason"},
    {"firmware_check", {"firmware", "--check", "FIRMWARE"}, "", 0, "firmware", true, "records"},
    {"firmware_check_refused",
     {"firmware", "--check", "FIRMWARE", "--bin"},
     "",
     1,
     "firmware",
     false,
     "reason"},
    {"firmware_check_unreadable",
     {"firmware", "--check", "/nonexistent/firmware.hex"},
     "",
     4,
     "firmware",
     false,
     "reason"},
    {"ps2_info", {"--sim", "ps2", "info"}, "", 0, "ps2 info", true, "data"},
    {"ps2_config_get", {"--sim", "ps2", "config", "get", "WORD"}, "", 0, "ps2 config get", true, "data"},
    {"ps2_config_set", {"--sim", "ps2", "config", "set", "WORD"}, "", 0, "ps2 config set", true, "data"},
    {"ps2_config_file_error",
     {"--sim", "ps2", "config", "set", "/nonexistent/word.bin"},
     "",
     4,
     "ps2 config set",
     false,
     "message"},
    {"ps2_firmware", {"--sim", "ps2", "firmware", "IMAGE"}, "", 0, "ps2 firmware", true, "records"},
    {"ps2_firmware_refused", {"--sim", "ps2", "firmware", "/"}, "", 4, "ps2 firmware", false, "reason"},
    {"ps2_without_channel", {"ps2", "info"}, "", 3, "ps2 info", false, "reason"},
    {"ps2_in_a_run", {"--sim", "run", "ps2 info", "status"}, "", 0, "run", true, "steps"},
    {"demo", {"--sim", "demo"}, "", 0, "demo", true, "emulator"},
    {"watch", {"--sim", "watch", "--seconds", "1"}, "", 0, "watch", true, "ended"},
    {"run", {"--sim", "run", "control 0", "status"}, "", 0, "run", true, "steps"},
    {"script", {"--sim", "script", "-"}, "# a comment\ncontrol 5\n\nstatus\n", 0, "script", true, "steps"},
    {"usage_error", {"control", "not-a-code"}, "", 2, "control", false, "message"},
    {"parse_error", {"control"}, "", 2, "control", false, "message"},
    {"open_failure", {"--port", "/nonexistent/ttyUSB9", "status"}, "", 3, "status", false, "reason"},
    {"sim_takes_com_ports_only",
     {"--sim", "--port", "/dev/ttyUSB0", "status"},
     "",
     2,
     "status",
     false,
     "message"},
    {"file_error",
     {"--sim", "config", "set", "/nonexistent/word.bin"},
     "",
     4,
     "config set",
     false,
     "message"},
};

INSTANTIATE_TEST_SUITE_P(Commands, NyqctlJson, ::testing::ValuesIn(kJsonCases), CaseName());

// The human output stays as it was: no JSON without --json.
TEST(NyqctlHumanOutput, HasNoJson) {
    const ToolRun run = RunTool(kNyqctlPath, {"--sim", "control", "0"});
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    ASSERT_EQ(run.outputLines.size(), 1u);
    EXPECT_EQ(run.outputLines[0], "answer (4 bytes): 01 02 03 04");
}

}  // namespace
}  // namespace nyq::testing
