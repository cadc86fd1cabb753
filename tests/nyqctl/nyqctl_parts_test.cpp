// SPDX-License-Identifier: MIT
// The parts of nyqctl that a script leans on: how a step's line splits into words, how a JSON result is
// written, and how --trace names the frames it sees.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "json_record.h"
#include "nyqctl_paths.h"
#include "step_words.h"
#include "tool_process.h"
#include "trace_platform.h"

namespace nyq::tool {
namespace {

using Words = std::vector<std::string>;

struct SplitCase {
    const char* name;
    const char* line;
    std::optional<Words> words;
};

class StepWords : public ::testing::TestWithParam<SplitCase> {};

TEST_P(StepWords, SplitAsAShellWould) {
    EXPECT_EQ(SplitStepWords(GetParam().line), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StepWords,
    ::testing::Values(
        SplitCase{"blank", "   \t", Words{}}, SplitCase{"comment", "  # control 0", Words{}},
        SplitCase{"plain", "control  0", Words{"control", "0"}},
        SplitCase{"double_quotes", "control 12 \"00 02 AA BB\"", Words{"control", "12", "00 02 AA BB"}},
        SplitCase{"single_quotes", "write '02 05' --read 6", Words{"write", "02 05", "--read", "6"}},
        SplitCase{"comment_after", "status # is it ready?", Words{"status"}},
        SplitCase{"hash_inside_a_word", "config get a#b", Words{"config", "get", "a#b"}},
        SplitCase{"crlf", "status\r", Words{"status"}},
        SplitCase{"open_quote", "control 12 \"00 01", std::nullopt}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(JsonRecordText, EscapesWhatJsonMustAndKeepsTheOrder) {
    JsonRecord inner;
    inner.Set("code", 9).Set("name", "NYQ_ERR_BAD_RESPONSE");
    JsonRecord record;
    record.Set("path", "C:\\tmp\\\"word\".bin\n\x01").Set("ok", false).Set("ms", 1.5).Set("error", inner);
    record.Set("list", std::vector<JsonRecord>{inner, inner}).Set("ok", true);
    const auto parsed = nlohmann::ordered_json::parse(record.Text());
    EXPECT_EQ(parsed["path"], "C:\\tmp\\\"word\".bin\n\x01");
    EXPECT_EQ(parsed["ok"], true);
    EXPECT_EQ(parsed["error"]["code"], 9);
    EXPECT_EQ(parsed["list"].size(), 2u);
    // Setting a key again keeps its place.
    EXPECT_EQ(parsed.begin().key(), "path");
    EXPECT_EQ(std::next(parsed.begin()).key(), "ok");
}

TEST(TraceFrames, NamesCommandAndAnswerFrames) {
    const unsigned char command[] = {0x02, 0x01, 0x00, 0x00, 0x03};
    const unsigned char answer[] = {0x02, 0x00, 0x02, 0x90, 0x00, 0x90};
    const unsigned char wrongLrc[] = {0x02, 0x00, 0x02, 0x90, 0x00, 0x91};
    size_t consumed = 0;
    EXPECT_EQ(DescribeFrame(command, sizeof command, true, &consumed), "command 01h, 0 data bytes, LRC ok");
    EXPECT_EQ(consumed, sizeof command);
    EXPECT_EQ(DescribeFrame(answer, sizeof answer, false, &consumed), "answer, 2 data bytes, LRC ok");
    EXPECT_EQ(DescribeFrame(wrongLrc, sizeof wrongLrc, false, &consumed), "answer, 2 data bytes, LRC WRONG");
    EXPECT_EQ(DescribeFrame(answer, 4, false, &consumed), "") << "not yet whole";
}

// --trace writes the bytes and the frames of an exchange to standard error, and leaves the results alone.
TEST(TraceOutput, ShowsEveryByteOfAnExchange) {
    const nyq::testing::ToolRun run =
        nyq::testing::RunTool(nyq::testing::kNyqctlPath, {"--sim", "--trace", "control", "0"});
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    EXPECT_EQ(run.outputLines, std::vector<std::string>{"answer (4 bytes): 01 02 03 04"});
    for (const char* expected :
         {"open COM1", "RTS on", "write 5 bytes: 02 01 00 00 03", "= command 01h, 0 data bytes, LRC ok",
          "= answer, 4 data bytes, LRC ok", "close COM1"}) {
        EXPECT_NE(run.errorText.find(expected), std::string::npos) << expected << " in\n" << run.errorText;
    }
}

}  // namespace
}  // namespace nyq::tool
