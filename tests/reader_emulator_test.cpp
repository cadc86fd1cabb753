// SPDX-License-Identifier: MIT
// The reader emulator's own behaviours that the other tests and nyqctl rely on: how it cuts frames
// from the host's bytes, its lines, its download mode and its misbehaviour settings.
#include <gtest/gtest.h>

#include <string>

#include "support/emulated_reader.h"

namespace nyq {
namespace {

using testing::Bytes;
using testing::CommandFrame;
using testing::EmulatedReader;

class Emulator : public ::testing::Test {
  protected:
    Bytes Exchange(const Bytes& bytes, int answerLength) {
        EXPECT_EQ(NYQWrite(reader.Handle(), bytes.data(), static_cast<int>(bytes.size())),
                  static_cast<int>(bytes.size()));
        Bytes answer(static_cast<size_t>(answerLength));
        answer.resize(static_cast<size_t>(NYQRead(reader.Handle(), answer.data(), answerLength, nullptr)));
        return answer;
    }

    EmulatedReader reader;
};

TEST_F(Emulator, DefaultAnswersHaveTheTablesLengths) {
    const struct {
        uint8_t command;
        Bytes answer;
    } cases[] = {
        {0x01, {0x02, 0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x02}},
        {0x0D, {0x02, 0x00, 0x01, 0x0D, 0x0E}},
        {0x05, {0x02, 0x00, 0x02, 0x90, 0x00, 0x90}},
        {0x10, {0x02, 0x00, 0x04, 0x10, 0x11, 0x12, 0x13, 0x06}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Exchange(CommandFrame(c.command), 16), c.answer) << int{c.command};
    }
    // A variable answer echoes the request's data.
    const Bytes echoed = Exchange(CommandFrame(0x60, {0xAB, 0xCD}), 16);
    EXPECT_EQ(echoed, (Bytes{0x02, 0x00, 0x02, 0xAB, 0xCD, 0x02 ^ 0x02 ^ 0xAB ^ 0xCD}));
}

TEST_F(Emulator, AssemblesFramesFromPiecesAndSkipsNoise) {
    const Bytes frame = CommandFrame(0x05);
    const Bytes first{0x7F, 0x00, frame[0], frame[1]};
    const Bytes rest(frame.begin() + 2, frame.end());
    ASSERT_EQ(NYQWrite(reader.Handle(), first.data(), 4), 4);
    EXPECT_EQ(reader.sim.line->PendingForHost(), 0u);
    ASSERT_EQ(NYQWrite(reader.Handle(), rest.data(), static_cast<int>(rest.size())),
              static_cast<int>(rest.size()));
    EXPECT_EQ(reader.sim.line->PendingForHost(), 6u);
    ASSERT_EQ(reader.emulator.Received().size(), 1u);
    EXPECT_EQ(reader.emulator.Received()[0].command, 0x05);
}

TEST_F(Emulator, LogsDamagedFramesAndLeavesThemUnanswered) {
    Bytes frame = CommandFrame(0x60, {1, 2, 3});
    frame.back() ^= 0xFF;
    EXPECT_TRUE(Exchange(frame, 6).empty());
    ASSERT_EQ(reader.emulator.Received().size(), 1u);
    EXPECT_FALSE(reader.emulator.Received()[0].lrcValid);
    EXPECT_EQ(reader.emulator.Received()[0].data, (Bytes{1, 2, 3}));
}

TEST_F(Emulator, UnknownCommandAndWrongWordLengthGetStatusAnswers) {
    EXPECT_EQ(Exchange(CommandFrame(0xEE), 6), (Bytes{0x02, 0x00, 0x02, 0x6D, 0x00, 0x6D}));
    const auto word = reader.emulator.ConfigWord();
    EXPECT_EQ(Exchange(CommandFrame(0x12, Bytes(10, 0x99)), 6), (Bytes{0x02, 0x00, 0x02, 0x67, 0x00, 0x67}));
    EXPECT_EQ(reader.emulator.ConfigWord(), word);
}

TEST_F(Emulator, CtsFollowsReadinessAndRts) {
    EXPECT_EQ(NYQGetStatus(reader.Handle()), 1);
    reader.emulator.SetReady(false);
    EXPECT_EQ(NYQGetStatus(reader.Handle()), 0);
    reader.emulator.SetReady(true);
    EXPECT_EQ(NYQConfigCOM(reader.Handle(), 1, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(NYQControl(reader.Handle(), 27, nullptr, nullptr), 1);
    EXPECT_EQ(reader.emulator.ResetCount(), 1);
    EXPECT_EQ(NYQGetStatus(reader.Handle()), 1);
    reader.emulator.Detach();
    EXPECT_EQ(NYQGetStatus(reader.Handle()), 0);
}

TEST_F(Emulator, MisbehavesForTheNextAnswersThenForAll) {
    reader.emulator.MisbehaveNext({sim::Fault::kSilent}, 2);
    EXPECT_TRUE(Exchange(CommandFrame(0x05), 6).empty());
    EXPECT_TRUE(Exchange(CommandFrame(0x05), 6).empty());
    EXPECT_EQ(Exchange(CommandFrame(0x05), 6).size(), 6u);

    reader.emulator.MisbehaveAlways({sim::Fault::kShort, 2});
    EXPECT_EQ(Exchange(CommandFrame(0x05), 6).size(), 2u);
    EXPECT_EQ(Exchange(CommandFrame(0x05), 6).size(), 2u);
    reader.emulator.BehaveNormally();
    EXPECT_EQ(Exchange(CommandFrame(0x05), 6).size(), 6u);
}

TEST_F(Emulator, LateAnswerWaitsOnTheLinesClock) {
    reader.emulator.MisbehaveNext({sim::Fault::kLate, 0, 5000000});
    const uint64_t sentAt = reader.sim.line->NowUs();
    ASSERT_EQ(NYQWrite(reader.Handle(), CommandFrame(0x05).data(), 5), 5);
    uint8_t answer[6] = {};
    EXPECT_EQ(NYQRead(reader.Handle(), answer, 6, nullptr), 0);
    EXPECT_EQ(NYQRead(reader.Handle(), answer, 6, nullptr), 0);
    EXPECT_EQ(NYQRead(reader.Handle(), answer, 6, nullptr), 0);
    EXPECT_EQ(NYQRead(reader.Handle(), answer, 6, nullptr), 6);
    EXPECT_GE(reader.sim.line->NowUs() - sentAt, 5000000u);
}

// A download receiver that accepts the start, acknowledges every chunk and leaves on a 'Q'.
class EchoDownload final : public sim::DownloadMode {
  public:
    std::vector<uint8_t> OnStart(bool* entered) override {
        *entered = true;
        return {0x02, 0x00, 0x02, 0x90, 0x00, 0x90};
    }
    std::vector<uint8_t> OnBytes(const uint8_t* data, size_t length, bool* left) override {
        seen.append(reinterpret_cast<const char*>(data), length);
        *left = seen.back() == 'Q';
        return {0x02, 0x00, 0x02, 0x90, 0x00, 0x90};
    }
    std::string seen;
};

TEST_F(Emulator, DownloadStartWithoutAReceiverIsRefused) {
    EXPECT_EQ(Exchange(CommandFrame(0x09), 6), (Bytes{0x02, 0x00, 0x02, 0x97, 0x15, 0x82}));
    EXPECT_FALSE(reader.emulator.InDownloadMode());
}

TEST_F(Emulator, DownloadModeGetsEveryByteUntilItLeaves) {
    EchoDownload download;
    reader.emulator.SetDownloadMode(&download);
    EXPECT_EQ(Exchange(CommandFrame(0x09), 6), (Bytes{0x02, 0x00, 0x02, 0x90, 0x00, 0x90}));
    EXPECT_TRUE(reader.emulator.InDownloadMode());

    const std::string record = ":0401000002112233BF";
    const Bytes recordBytes(record.begin(), record.end());
    EXPECT_EQ(Exchange(recordBytes, 6).size(), 6u);
    EXPECT_EQ(Exchange(CommandFrame(0x05), 6).size(), 6u);  // a frame, to the reader in download mode
    EXPECT_EQ(reader.emulator.Received().size(), 1u);
    EXPECT_EQ(Exchange(Bytes{'Q'}, 6).size(), 6u);
    EXPECT_FALSE(reader.emulator.InDownloadMode());
    const Bytes frame = CommandFrame(0x05);
    EXPECT_EQ(download.seen, record + std::string(frame.begin(), frame.end()) + "Q");

    // Back in command mode.
    Exchange(CommandFrame(0x05), 6);
    EXPECT_EQ(reader.emulator.Received().size(), 2u);
    reader.emulator.SetDownloadMode(nullptr);
}

}  // namespace
}  // namespace nyq
