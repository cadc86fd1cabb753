// SPDX-License-Identifier: MIT
// watch against the emulator: it reports a card's frame decoded and a change of readiness, and Ctrl-C
// (SIGINT) ends it cleanly, with a last result and a zero exit status.
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <string>

#include "nyqctl_paths.h"
#include "tool_process.h"

namespace nyq::testing {
namespace {

using nlohmann::json;
using std::chrono::milliseconds;

TEST(NyqctlWatch, SeesACardAndAReadinessChangeAndEndsOnSigint) {
    ToolProcess watch(kNyqctlPath, {"--sim", "--json", "watch"});
    ASSERT_TRUE(watch.Started());
    bool sawCard = false;
    bool sawNotReady = false;
    // The emulator presents a card and drops readiness within about 4 s of the open.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(sawCard && sawNotReady) && std::chrono::steady_clock::now() < deadline) {
        const auto line = watch.ReadLine(milliseconds(1000));
        if (!line) {
            continue;
        }
        const json event = json::parse(*line);
        ASSERT_EQ(event["command"], "watch") << *line;
        ASSERT_TRUE(event.contains("time")) << *line;
        if (event["event"] == "data") {
            EXPECT_EQ(event["complete"], true) << *line;
            EXPECT_EQ(event["lrc_valid"], true) << *line;
            EXPECT_EQ(event["length"], 4) << *line;
            EXPECT_EQ(event["data"].get<std::string>().substr(0, 4), "CA4D") << *line;
            sawCard = true;
        } else if (event["event"] == "status" && event["ready"] == false) {
            sawNotReady = true;
        }
    }
    EXPECT_TRUE(sawCard);
    EXPECT_TRUE(sawNotReady);
    watch.Signal(SIGINT);
    const ToolRun run = watch.Finish(milliseconds(15000));
    EXPECT_EQ(run.exitStatus, 0) << run.errorText;
    ASSERT_FALSE(run.outputLines.empty());
    const json last = json::parse(run.outputLines.back());
    EXPECT_EQ(last["ended"], "interrupted") << run.outputLines.back();
    EXPECT_EQ(last["ok"], true);
}

TEST(NyqctlWatch, EndsAfterTheCardsAskedFor) {
    const ToolRun run = RunTool(kNyqctlPath, {"--sim", "watch", "--cards", "2"});
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    int frames = 0;
    for (const std::string& line : run.outputLines) {
        frames += line.find("frame of 4 data bytes: CA 4D") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(frames, 2);
    EXPECT_NE(run.outputLines.back().find("watch ended (cards)"), std::string::npos)
        << run.outputLines.back();
}

#ifdef NYQ_SIM_PATH
// The same on a real device: nyq-sim's reader on a pty behind COM1, whose card nyqctl reads through the
// library's own open.
TEST(NyqctlWatch, ReadsTheCardOfAVirtualReaderOnAPty) {
    const ToolRun run = RunTool(NYQ_SIM_PATH, {"run", "--unsolicited", "300+1000:CA4D0007", "--", kNyqctlPath,
                                               "--json", "watch", "--cards", "1", "--seconds", "20"});
    if (run.exitStatus == 77) {
        GTEST_SKIP() << "nyq-sim cannot supervise a command here: " << run.errorText;
    }
    ASSERT_EQ(run.exitStatus, 0) << run.errorText;
    bool sawCard = false;
    for (const std::string& line : run.outputLines) {
        const json record = json::parse(line);
        if (record.value("event", "") == "data") {
            EXPECT_EQ(record["data"], "CA4D0007") << line;
            EXPECT_EQ(record["lrc_valid"], true) << line;
            sawCard = true;
        }
    }
    EXPECT_TRUE(sawCard);
    EXPECT_EQ(json::parse(run.outputLines.back())["ended"], "cards");
}
#endif

}  // namespace
}  // namespace nyq::testing
