// SPDX-License-Identifier: MIT
// nyqctl ps2 as a script reads it: the results carry what crossed the keyboard line, the steps of a run
// share one channel (a word written in one step is read back in the next), and a refused download says
// why.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json_records.h"
#include "nyqctl_paths.h"
#include "tool_process.h"

namespace nyq::testing {
namespace {

using nlohmann::json;

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string HexOf(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

TEST(NyqctlPs2, StepsOfARunShareOneChannel) {
    const std::string written = TemporaryPath("ps2-word-in.bin");
    const std::string readBack = TemporaryPath("ps2-word-out.bin");
    {
        std::ofstream word(written, std::ios::binary);
        for (int i = 0; i < 128; ++i) {
            word.put(static_cast<char>(0xFF - i));
        }
    }
    const ToolRun run = RunTool(kNyqctlPath, {"--sim", "--json", "run", "ps2 info",
                                              "ps2 config set " + written, "ps2 config get " + readBack});
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    const std::vector<json> records = JsonRecords(run);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0]["command"], "ps2 info");
    EXPECT_EQ(records[0]["data"], "0123ABCD");
    EXPECT_EQ(records[1]["command"], "ps2 config set");
    EXPECT_EQ(records[1]["data"], HexOf(FileBytes(written)));
    EXPECT_EQ(records[2]["command"], "ps2 config get");
    EXPECT_EQ(records[2]["data"], HexOf(FileBytes(written)));
    EXPECT_EQ(FileBytes(readBack), FileBytes(written));
    EXPECT_EQ(records[3]["steps"], 3);
}

TEST(NyqctlPs2, FirmwareResultCountsWhatTheReaderTook) {
    const std::string image = TemporaryPath("ps2-image.bin");
    ASSERT_EQ(RunTool(kMkFirmwarePath, {"bin", image, "--records", "7", "--length", "24"}).exitStatus, 0);
    const ToolRun run = RunTool(kNyqctlPath, {"--sim", "--json", "ps2", "firmware", image});
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    ASSERT_EQ(run.outputLines.size(), 1u);
    const json record = json::parse(run.outputLines[0]);
    EXPECT_EQ(record["format"], "bin");
    EXPECT_EQ(record["records"], 7);
    EXPECT_EQ(record["bytes"], 7 * 24);
}

TEST(NyqctlPs2, RefusedDownloadSaysWhy) {
    // A folder is no file that can be read: status 4, before the channel opens.
    const ToolRun run = RunTool(kNyqctlPath, {"--sim", "--json", "ps2", "firmware", NYQ_TOOL_TEST_DIR});
    EXPECT_EQ(run.exitStatus, 4) << run.errorText;
    ASSERT_EQ(run.outputLines.size(), 1u);
    const json record = json::parse(run.outputLines[0]);
    EXPECT_EQ(record["ok"], false);
    EXPECT_EQ(record["valid"], false);
    const std::string reason = record["reason"];
    EXPECT_NE(reason.find("directory"), std::string::npos) << reason;
    EXPECT_NE(run.errorText.find("refused: " + reason), std::string::npos) << run.errorText;
}

TEST(NyqctlPs2, RecordsSentBeforeAFailureAreNotBlamedOnTheFile) {
    // A HEX file sent over the line that takes images: the library sends what it can frame as records
    // before it gives up, so the file test's verdict on the first record is not the cause to name.
    const std::string hex = TemporaryPath("ps2-firmware.hex");
    ASSERT_EQ(RunTool(kMkFirmwarePath, {"hex", hex, "--records", "5"}).exitStatus, 0);
    const ToolRun run = RunTool(kNyqctlPath, {"--sim", "--json", "ps2", "firmware", hex});
    EXPECT_EQ(run.exitStatus, 1) << run.errorText;
    ASSERT_EQ(run.outputLines.size(), 1u);
    const json record = json::parse(run.outputLines[0]);
    EXPECT_EQ(record["ok"], false);
    EXPECT_FALSE(record.contains("reason")) << run.outputLines[0];
    EXPECT_EQ(run.errorText.find("refused:"), std::string::npos) << run.errorText;
}

TEST(NyqctlPs2, NoChannelIsThePortStatus) {
    // No TVicHW32 on this system: the open fails as a port's open does, with its reason.
    const ToolRun run = RunTool(kNyqctlPath, {"--json", "ps2", "config", "get", TemporaryPath("none.bin")});
    EXPECT_EQ(run.exitStatus, 3) << run.errorText;
    ASSERT_EQ(run.outputLines.size(), 1u);
    const json record = json::parse(run.outputLines[0]);
    EXPECT_EQ(record["command"], "ps2 config get");
    EXPECT_EQ(record["reason"], "no-channel");
    EXPECT_NE(run.errorText.find("--sim"), std::string::npos) << run.errorText;
}

TEST(NyqctlPs2, TraceShowsWhatCrossesTheControllerAndLeavesTheResultAlone) {
    const ToolRun plain = RunTool(kNyqctlPath, {"--sim", "ps2", "info"});
    const ToolRun traced = RunTool(kNyqctlPath, {"--sim", "--trace", "ps2", "info"});
    ASSERT_EQ(traced.exitStatus, 0) << traced.errorText;
    EXPECT_EQ(traced.outputLines, plain.outputLines);
    const std::string& trace = traced.errorText;
    const size_t hooked = trace.find("ps2 keyboard hooked");
    const size_t written = trace.find("ps2 port 60h write: ");
    const size_t unhooked = trace.find("ps2 keyboard unhooked");
    ASSERT_NE(hooked, std::string::npos) << trace;
    ASSERT_NE(written, std::string::npos) << trace;
    ASSERT_NE(unhooked, std::string::npos) << trace;
    EXPECT_LT(hooked, written);
    EXPECT_LT(written, unhooked);
    // The status port is read many times a byte; only its changes are written.
    EXPECT_NE(trace.find("ps2 port 64h: input buffer full"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("ps2 port 64h read"), std::string::npos) << trace;
}

}  // namespace
}  // namespace nyq::testing
