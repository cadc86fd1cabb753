// SPDX-License-Identifier: MIT
// nyqctl firmware --check as a script reads it: each kind of file gives its exit status, its validity
// and the reason in words, without a reader; and a download that the library refuses carries the same
// reason beside the library's error code.
#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "case_names.h"
#include "nyqctl_paths.h"
#include "tool_process.h"

namespace nyq::testing {
namespace {

using nlohmann::json;

struct CheckCase {
    const char* name;
    const char* file;  // HEX, IMAGE, a path of its own
    bool binary;       // --bin
    int exitStatus;
    const char* reasonPart;
};

std::ostream& operator<<(std::ostream& out, const CheckCase& c) {
    return out << c.name;
}

class NyqctlFirmwareCheck : public ::testing::TestWithParam<CheckCase> {
  protected:
    static void SetUpTestSuite() {
        RunTool(kMkFirmwarePath, {"hex", HexPath(), "--records", "10"});
        RunTool(kMkFirmwarePath, {"bin", ImagePath(), "--records", "4", "--length", "16"});
    }
    static std::string HexPath() { return TemporaryPath("check-firmware.hex"); }
    static std::string ImagePath() { return TemporaryPath("check-image.bin"); }
    static std::string PathOf(const std::string& file) {
        return file == "HEX" ? HexPath() : file == "IMAGE" ? ImagePath() : file;
    }
};

TEST_P(NyqctlFirmwareCheck, SaysWhatTheFileIs) {
    const CheckCase& c = GetParam();
    std::vector<std::string> arguments{"--json", "firmware", "--check", PathOf(c.file)};
    if (c.binary) {
        arguments.emplace_back("--bin");
    }
    const ToolRun run = RunTool(kNyqctlPath, arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errorText;
    ASSERT_EQ(run.outputLines.size(), 1u) << run.errorText;
    const json record = json::parse(run.outputLines[0]);
    EXPECT_EQ(record["command"], "firmware");
    EXPECT_EQ(record["ok"], c.exitStatus == 0);
    EXPECT_EQ(record["valid"], c.exitStatus == 0);
    EXPECT_EQ(record["format"], c.binary ? "bin" : "hex");
    const std::string reason = record["reason"];
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    if (c.exitStatus != 0) {
        EXPECT_EQ(record["exit"], c.exitStatus);
    }
}

const CheckCase kCheckCases[] = {
    // Ten data records, two marker records and the end record.
    {"valid_hex", "HEX", false, 0, "13 records"},
    {"valid_image", "IMAGE", true, 0, "4 records"},
    {"hex_as_image", "HEX", true, 1, "send it without --bin"},
    {"image_as_hex", "IMAGE", false, 1, "send it with --bin"},
    {"directory", NYQ_TOOL_TEST_DIR, false, 4, "directory"},
    {"missing", "/nonexistent/firmware.hex", false, 4, "no such file"},
};

INSTANTIATE_TEST_SUITE_P(Files, NyqctlFirmwareCheck, ::testing::ValuesIn(kCheckCases), CaseName());

// A download tests its file before the port opens: a file the test refuses never reaches the reader,
// with the statuses of --check and the reason in the record and on standard error.
TEST(NyqctlFirmwareRefusal, FileIsTestedBeforeThePortOpens) {
    const struct {
        const char* file;
        bool binary;
        int exitStatus;
        const char* reasonPart;
    } cases[] = {
        {NYQ_TOOL_TEST_DIR, false, 4, "directory"},
        {"/nonexistent/missing.hex", false, 4, "no such file"},
        {"/nonexistent/missing.bin", true, 4, "no such file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"--sim", "--json", "firmware", c.file};
        if (c.binary) {
            arguments.emplace_back("--bin");
        }
        const auto start = std::chrono::steady_clock::now();
        const ToolRun run = RunTool(kNyqctlPath, arguments);
        // The emulator's port would take 1.5 s to open.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400)) << c.file;
        EXPECT_EQ(run.exitStatus, c.exitStatus) << c.file << ": " << run.errorText;
        ASSERT_EQ(run.outputLines.size(), 1u) << run.errorText;
        const json record = json::parse(run.outputLines[0]);
        EXPECT_EQ(record.count("open_ms"), 0u) << "the port was opened for " << c.file;
        EXPECT_EQ(record["valid"], false);
        EXPECT_EQ(record["exit"], c.exitStatus);
        const std::string reason = record["reason"];
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
        EXPECT_NE(run.errorText.find("refused: " + reason), std::string::npos) << run.errorText;
    }
}

}  // namespace
}  // namespace nyq::testing
