// SPDX-License-Identifier: MIT
// NYQControlPS2's four commands through the simulated keyboard controller and the reader behind it:
// what goes to the controller, what the reader's answers give, and each way a command is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "NYQLib.h"
#include "ps2/ps2_protocol.h"
#include "support/case_names.h"
#include "support/ps2_channel.h"

namespace nyq::testing {
namespace {

using ConfigWord = std::array<uint8_t, 128>;

std::vector<uint8_t> Message(uint8_t command) {
    return {command, 0xC1, 0xC2, 0xC3, 0xC4};
}

ConfigWord CountingWord(uint8_t first) {
    ConfigWord word{};
    for (size_t i = 0; i < word.size(); ++i) {
        word[i] = static_cast<uint8_t>(first + i * 7);
    }
    return word;
}

std::vector<uint8_t> WithLrc(const ConfigWord& word) {
    std::vector<uint8_t> bytes(word.begin(), word.end());
    bytes.push_back(NYQCalculateLRC(word.data(), 128));
    return bytes;
}

using Ps2Commands = Ps2Channel;

TEST_F(Ps2Commands, ArgumentsAreCheckedBeforeAnythingIsSent) {
    uint8_t buffer[128] = {};
    FirmwareRequest request{};
    const struct {
        unsigned int command;
        void* input;
        void* output;
    } kCases[] = {
        {4, buffer, buffer},
        {0xFFFFFFFFu, buffer, buffer},  // -1 passed as a command
        {NYQ_PS2_READ_INFO, buffer, nullptr},
        {NYQ_PS2_READ_CONFIG, buffer, nullptr},
        {NYQ_PS2_WRITE_CONFIG, nullptr, buffer},
        {NYQ_PS2_DOWNLOAD_FIRMWARE, nullptr, &request},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Control(c.command, c.input, c.output), 0) << c.command;
    }
    EXPECT_TRUE(controller->DataPortBytes().empty());
    EXPECT_EQ(NYQControlPS2(nullptr, NYQ_PS2_READ_INFO, buffer, buffer), 0);
    EXPECT_EQ(NYQClosePS2(nullptr), 0);
}

TEST_F(Ps2Commands, ReadInfoPacksTheEightCharactersHighHalfFirst) {
    uint8_t info[4] = {};
    ASSERT_EQ(Control(NYQ_PS2_READ_INFO, nullptr, info), 1);
    EXPECT_EQ(std::vector<uint8_t>(info, info + 4), (std::vector<uint8_t>{0x01, 0x23, 0xAB, 0xCD}));
    EXPECT_EQ(controller->DataPortBytes(), Message(0xE1));
    EXPECT_EQ(controller->BytesWrittenWhileFull(), 0);
}

TEST_F(Ps2Commands, ReadConfigGivesTheReadersWord) {
    Reader().configWord = CountingWord(0x3C);
    ConfigWord word{};
    ASSERT_EQ(Control(NYQ_PS2_READ_CONFIG, nullptr, word.data()), 1);
    EXPECT_EQ(word, CountingWord(0x3C));
    EXPECT_EQ(controller->DataPortBytes(), Message(0xE3));
}

TEST_F(Ps2Commands, ReadConfigPacksTheLowHalvesOfItsCodes) {
    // Low halves 1, F, 0, 0, ...: 1Fh, 00h, ...; the LRC of such a word is 1Fh again.
    std::vector<uint8_t> codes(258, 0x40);
    codes[0] = 0x31;
    codes[1] = 0x2F;
    codes[256] = 0x51;
    codes[257] = 0x6F;
    Behaviour().wordCodes = codes;
    ConfigWord word{};
    ASSERT_EQ(Control(NYQ_PS2_READ_CONFIG, nullptr, word.data()), 1);
    ConfigWord expected{};
    expected[0] = 0x1F;
    EXPECT_EQ(word, expected);

    // One bit off in the LRC's low half: refused, and the output is left as it was.
    codes[257] = 0x6E;
    Behaviour().wordCodes = codes;
    word.fill(0xEE);
    EXPECT_EQ(Control(NYQ_PS2_READ_CONFIG, nullptr, word.data()), 0);
    EXPECT_EQ(word[0], 0xEE);
}

struct AnswerCase {
    const char* name;
    unsigned int command;
    sim::Ps2ReaderBehaviour behaviour;
};

sim::Ps2ReaderBehaviour With(void (*change)(sim::Ps2ReaderBehaviour&)) {
    sim::Ps2ReaderBehaviour behaviour;
    change(behaviour);
    return behaviour;
}

class Ps2Refusals : public Ps2Channel, public ::testing::WithParamInterface<AnswerCase> {};

// Every way in which the reader's answer makes a command fail; the output stays as it was.
TEST_P(Ps2Refusals, CommandReturnsZero) {
    Behaviour() = GetParam().behaviour;
    std::array<uint8_t, 128> output{};
    output.fill(0xEE);
    ConfigWord input = CountingWord(1);
    void* in = GetParam().command == NYQ_PS2_WRITE_CONFIG ? static_cast<void*>(input.data()) : nullptr;
    EXPECT_EQ(Control(GetParam().command, in, output.data()), 0);
    EXPECT_EQ(output[0], 0xEE);
    EXPECT_EQ(output[127], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Ps2Refusals,
    ::testing::Values(
        AnswerCase{"InfoSilent", NYQ_PS2_READ_INFO, With([](auto& b) { b.silent = true; })},
        AnswerCase{"InfoPrefixSwapped", NYQ_PS2_READ_INFO, With([](auto& b) { b.infoPrefix = "01"; })},
        AnswerCase{"InfoPrefixOnly", NYQ_PS2_READ_INFO, With([](auto& b) { b.infoPrefix = "1"; })},
        AnswerCase{"InfoTooSlow", NYQ_PS2_READ_INFO, With([](auto& b) { b.gapMs = 200; })},
        AnswerCase{"ConfigSilent", NYQ_PS2_READ_CONFIG, With([](auto& b) { b.silent = true; })},
        AnswerCase{"ConfigWrongLrc", NYQ_PS2_READ_CONFIG, With([](auto& b) { b.breakWordLrc = true; })},
        AnswerCase{"ConfigShort", NYQ_PS2_READ_CONFIG, With([](auto& b) { b.wordCodesSent = 257; })},
        AnswerCase{"WriteSilent", NYQ_PS2_WRITE_CONFIG, With([](auto& b) { b.silent = true; })},
        AnswerCase{"WriteNotReady", NYQ_PS2_WRITE_CONFIG, With([](auto& b) { b.readyAnswer = '0'; })},
        AnswerCase{"WriteNoFinalAnswer", NYQ_PS2_WRITE_CONFIG, With([](auto& b) { b.wordAnswer = 0; })}),
    CaseName{});

TEST_F(Ps2Commands, ReadsTolerateGapsWithinTheirLimits) {
    // 10 characters 100 ms apart: 50 pauses for ReadDigits' 8, within its limit of 50.
    Behaviour().gapMs = 100;
    Behaviour().noise = false;
    uint8_t info[4] = {};
    EXPECT_EQ(Control(NYQ_PS2_READ_INFO, nullptr, info), 1);
    EXPECT_EQ(info[3], 0xCD);
}

TEST_F(Ps2Commands, WriteConfigSendsTheWordWithItsLrc) {
    const ConfigWord word = CountingWord(9);
    ASSERT_EQ(Control(NYQ_PS2_WRITE_CONFIG, const_cast<uint8_t*>(word.data()), nullptr), 1);
    std::vector<uint8_t> expected = Message(0xE2);
    const std::vector<uint8_t> sent = WithLrc(word);
    expected.insert(expected.end(), sent.begin(), sent.end());
    EXPECT_EQ(controller->DataPortBytes(), expected);
    EXPECT_EQ(Reader().configWord, word);
    EXPECT_EQ(sent[128], NYQCalculateLRC(word.data(), 128));
}

TEST_F(Ps2Commands, WriteConfigFinalAnswerDecidesOnlyWhetherTheWordGoesAgain) {
    const struct {
        uint8_t answer;
        size_t transfers;
    } kCases[] = {{'1', 1}, {'0', 2}, {'7', 1}};
    for (const auto& c : kCases) {
        Behaviour().wordAnswer = c.answer;
        const size_t before = Reader().WordTransfers().size();
        ConfigWord word = CountingWord(c.answer);
        EXPECT_EQ(Control(NYQ_PS2_WRITE_CONFIG, word.data(), nullptr), 1) << c.answer;
        ASSERT_EQ(Reader().WordTransfers().size() - before, c.transfers) << c.answer;
        for (size_t i = before; i < Reader().WordTransfers().size(); ++i) {
            EXPECT_EQ(Reader().WordTransfers()[i], WithLrc(word));
        }
    }
}

TEST_F(Ps2Commands, WriteConfigRefusedFirstSendsNothingOfTheWord) {
    Behaviour().readyAnswer = '2';
    ConfigWord word = CountingWord(5);
    EXPECT_EQ(Control(NYQ_PS2_WRITE_CONFIG, word.data(), nullptr), 0);
    EXPECT_EQ(controller->DataPortBytes(), Message(0xE2));
}

// With a controller that stops taking bytes, every command fails at once instead of hanging.
TEST_F(Ps2Commands, StuckControllerFailsEveryCommand) {
    controller->SetInputStuck(true);
    uint8_t buffer[128] = {};
    FirmwareRequest request{};
    request.filePath = "unused";
    for (unsigned int command = 0; command < 4; ++command) {
        void* input = command == NYQ_PS2_DOWNLOAD_FIRMWARE ? static_cast<void*>(&request) : buffer;
        const uint64_t start = clock.NowUs();
        EXPECT_EQ(Control(command, input, buffer), 0) << command;
        EXPECT_LE(ElapsedMs(start), 1100u) << command;
    }
    EXPECT_TRUE(controller->DataPortBytes().empty());
}

// A word that the reader asks for again but that the controller no longer takes has not been
// stored: the command does not report success.
TEST_F(Ps2Commands, SecondSendingThatCannotGoOutFails) {
    Behaviour().wordAnswer = '0';
    controller->SetStuckAfterBytes(5 + 129);
    ConfigWord word = CountingWord(2);
    EXPECT_EQ(Control(NYQ_PS2_WRITE_CONFIG, word.data(), nullptr), 0);
    EXPECT_EQ(Reader().WordTransfers().size(), 1u);
}

TEST(Ps2Exports, OpenWithoutHardwareReturnsNull) {
    ps2::UseHardwareForNewChannels(nullptr, nullptr);
    EXPECT_EQ(NYQOpenPS2(), nullptr);
}

TEST(Ps2Exports, OpenThroughTheSeamReachesTheSimulatedController) {
    sim::VirtualClock clock;
    sim::SimPs2Controller controller(clock);
    ps2::UseHardwareForNewChannels(&controller, &controller.PauseClock());
    NYQPS2Handle handle = NYQOpenPS2();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(NYQOpenPS2(), nullptr) << "one channel at a time";
    uint8_t info[4] = {};
    EXPECT_EQ(NYQControlPS2(handle, NYQ_PS2_READ_INFO, nullptr, info), 1);
    EXPECT_EQ(info[0], 0x01);
    EXPECT_EQ(NYQClosePS2(handle), 1);
    EXPECT_FALSE(controller.Hooked());
    ps2::UseHardwareForNewChannels(nullptr, nullptr);
    EXPECT_EQ(NYQOpenPS2(), nullptr);
}

}  // namespace
}  // namespace nyq::testing
