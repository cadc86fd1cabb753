// SPDX-License-Identifier: MIT
// NYQControl over the whole command table: the frame each code sends, the answer it expects, and what
// reaches the host's output buffer.
#include <gtest/gtest.h>

#include <string>

#include "support/emulated_reader.h"

namespace nyq {
namespace {

using testing::Bytes;
using testing::CommandFrame;
using testing::DataBlock;

constexpr uint8_t kUntouched = 0xEE;
constexpr size_t kOutputSize = 64;

struct CommandCase {
    uint32_t code;
    uint8_t commandByte;
    Bytes input;       // empty: a null input pointer
    Bytes frameData;   // the data field of the frame that goes out
    Bytes answerData;  // the data field the reader answers with
    bool variable;     // a variable answer: the output gets the length field too
};

std::string CaseName(const ::testing::TestParamInfo<CommandCase>& info) {
    return "Code" + std::to_string(info.param.code);
}

using CommandTable = testing::EmulatedReaderTest<CommandCase>;

TEST_P(CommandTable, SendsItsFrameAndCopiesTheAnswerData) {
    const CommandCase& c = GetParam();
    reader.emulator.SetAnswerData(c.commandByte, c.answerData);
    Bytes input = c.input;
    Bytes output(kOutputSize, kUntouched);

    ASSERT_EQ(NYQControl(reader.Handle(), c.code, input.empty() ? nullptr : input.data(), output.data()), 1);

    EXPECT_EQ(reader.Sent(), CommandFrame(c.commandByte, c.frameData));
    Bytes expected = c.answerData;
    if (c.variable) {
        expected.insert(expected.begin(), {0x00, static_cast<uint8_t>(c.answerData.size())});
    }
    EXPECT_EQ(Bytes(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);
    EXPECT_EQ(output[expected.size()], kUntouched) << "more than the answer's data was copied";
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_OK);
}

const Bytes kFour{0x11, 0x22, 0x33, 0x44};
const Bytes kThree{0xA1, 0xA2, 0xA3};
const Bytes kOne{0x5C};
const Bytes kStatus{0x90, 0x00};
const Bytes kOther{0x6A, 0x82};  // a status the library hands over without judging it
const Bytes kPayload{0x01, 0x02, 0x03, 0x04, 0x05};

INSTANTIATE_TEST_SUITE_P(
    EveryFramedCode, CommandTable,
    ::testing::Values(
        CommandCase{0, 0x01, {}, {}, kFour, false}, CommandCase{1, 0x02, {}, {}, kThree, false},
        CommandCase{2, 0x03, {}, {}, kThree, false}, CommandCase{3, 0x0D, {}, {}, kOne, false},
        CommandCase{4, 0x04, {0x01}, {0x01}, kStatus, false}, CommandCase{5, 0x05, {}, {}, kOther, false},
        CommandCase{6, 0x06, {0x03}, {0x03}, kStatus, false}, CommandCase{7, 0x10, {}, {}, kPayload, true},
        CommandCase{8, 0x20, {}, {}, kStatus, false}, CommandCase{9, 0x30, {}, {}, kPayload, true},
        CommandCase{10, 0x40, {0x00}, {0x00}, kStatus, false}, CommandCase{11, 0x50, {}, {}, kPayload, true},
        CommandCase{12, 0x60, DataBlock({0xAA, 0xBB}), {0xAA, 0xBB}, kPayload, true},
        CommandCase{13, 0x0B, {0x01}, {0x01}, kStatus, false},
        CommandCase{14, 0x07, DataBlock({0x5A}), {0x5A}, kPayload, true},
        CommandCase{15, 0x08, {}, {}, kPayload, true},
        CommandCase{16, 0x0E, DataBlock({1, 2, 3}), {1, 2, 3}, kPayload, true},
        CommandCase{18, 0x0C, {}, {}, kStatus, false}, CommandCase{19, 0x80, {}, {}, kStatus, false},
        CommandCase{20, 0x70, {}, {}, kStatus, false}, CommandCase{21, 0x0F, {0x00}, {0x00}, kStatus, false},
        CommandCase{22, 0x13, {0xFF}, {0xFF}, kStatus, false},
        CommandCase{23, 0x90, DataBlock({0x10, 0x20}), {0x10, 0x20}, kPayload, true},
        CommandCase{24, 0x91, DataBlock({}), {}, kPayload, true}),
    CaseName);

class Control : public ::testing::Test {
  protected:
    testing::EmulatedReader reader;
};

TEST_F(Control, FramesAsTheyStandOnTheWire) {
    uint8_t output[8] = {};
    ASSERT_EQ(NYQControl(reader.Handle(), 5, nullptr, output), 1);
    EXPECT_EQ(reader.Sent(), (Bytes{0x02, 0x05, 0x00, 0x00, 0x07}));

    reader.sim.line->ClearHostBytes();
    ASSERT_EQ(NYQControl(reader.Handle(), 0, nullptr, output), 1);
    EXPECT_EQ(reader.Sent(), (Bytes{0x02, 0x01, 0x00, 0x00, 0x03}));

    reader.sim.line->ClearHostBytes();
    Bytes empty{0x00, 0x00};
    ASSERT_EQ(NYQControl(reader.Handle(), 12, empty.data(), output), 1);
    EXPECT_EQ(reader.Sent(), (Bytes{0x02, 0x60, 0x00, 0x00, 0x62}));
}

TEST_F(Control, StatusAnswerWithoutOutputIsReadAndTestedButNotCopied) {
    reader.emulator.SetAnswerData(0x05, {0x90, 0x00});
    EXPECT_EQ(NYQControl(reader.Handle(), 5, nullptr, nullptr), 1);
    EXPECT_EQ(reader.Sent(), CommandFrame(0x05));
    EXPECT_EQ(reader.sim.line->PendingForHost(), 0u);

    // The answer is still tested: a bad one fails the call.
    reader.emulator.MisbehaveNext({sim::Fault::kWrongLrc});
    EXPECT_EQ(NYQControl(reader.Handle(), 5, nullptr, nullptr), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_BAD_RESPONSE);
}

TEST_F(Control, EmptyVariableAnswerGivesItsLengthField) {
    reader.emulator.SetAnswerData(0x10, {});
    uint8_t output[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
    ASSERT_EQ(NYQControl(reader.Handle(), 7, nullptr, output), 1);
    EXPECT_EQ(reader.emulator.LastAnswer(), (Bytes{0x02, 0x00, 0x00, 0x02}));
    EXPECT_EQ(output[0], 0x00);
    EXPECT_EQ(output[1], 0x00);
    EXPECT_EQ(output[2], kUntouched);
}

TEST_F(Control, VariableAnswerOfEveryLengthUpToTheLargest) {
    for (size_t length : {size_t{1}, size_t{256}, size_t{257}, size_t{0xFFFF}}) {
        Bytes data(length);
        for (size_t i = 0; i < length; ++i) {
            data[i] = static_cast<uint8_t>(i * 7);
        }
        reader.emulator.SetAnswerData(0x30, data);
        Bytes output(length + 3, kUntouched);
        ASSERT_EQ(NYQControl(reader.Handle(), 9, nullptr, output.data()), 1) << length;
        EXPECT_EQ(output[0], static_cast<uint8_t>(length >> 8));
        EXPECT_EQ(output[1], static_cast<uint8_t>(length));
        EXPECT_EQ(Bytes(output.begin() + 2, output.end() - 1), data) << length;
        EXPECT_EQ(output.back(), kUntouched) << length;
    }
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_OK);
}

TEST_F(Control, LargestRequestBlockGoesOutAsOneFrame) {
    Bytes data(0xFFFF);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i);
    }
    Bytes input = DataBlock(data);
    reader.emulator.SetAnswerData(0x0E, {0x90, 0x00});
    uint8_t output[8] = {};
    ASSERT_EQ(NYQControl(reader.Handle(), 16, input.data(), output), 1);
    EXPECT_EQ(reader.Sent().size(), 65540u);
    EXPECT_EQ(reader.Sent(), CommandFrame(0x0E, data));
    ASSERT_EQ(reader.emulator.Received().size(), 1u);
    EXPECT_TRUE(reader.emulator.Received()[0].lrcValid);
}

TEST_F(Control, FixedAnswerWhoseLengthFieldDisagreesIsAccepted) {
    reader.emulator.SetAnswerData(0x01, {0x11, 0x22, 0x33, 0x44});
    reader.emulator.MisbehaveNext({sim::Fault::kWrongLengthField});
    uint8_t output[4] = {};
    ASSERT_EQ(NYQControl(reader.Handle(), 0, nullptr, output), 1);
    EXPECT_EQ(reader.emulator.LastAnswer()[2], 0x05);
    EXPECT_EQ(Bytes(output, output + 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
}

TEST_F(Control, ResetPullsRtsLowAndRaisesItAgainWhateverCtsSays) {
    reader.emulator.SetReady(false);
    NYQSetLastError(reader.Handle(), 0);
    const uint64_t before = reader.sim.clock.NowMs();
    EXPECT_EQ(NYQControl(reader.Handle(), 27, nullptr, nullptr), 1);
    EXPECT_EQ(reader.emulator.ResetCount(), 1);
    EXPECT_TRUE(reader.sim.line->Rts());
    EXPECT_GE(reader.sim.clock.NowMs() - before, 1550u);
    EXPECT_TRUE(reader.Sent().empty());
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_OK);
}

TEST_F(Control, FailedResetReturnsZeroAndRecordsNothing) {
    sim::LineFaults faults;
    faults.failEscape = true;
    reader.sim.line->SetFaults(faults);
    NYQSetLastError(reader.Handle(), 0);
    EXPECT_EQ(NYQControl(reader.Handle(), 27, nullptr, nullptr), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_OK);
}

TEST_F(Control, FirmwareDownloadNeedsARequest) {
    reader.emulator.SetReady(false);
    NYQSetLastError(reader.Handle(), 0);
    EXPECT_EQ(NYQControl(reader.Handle(), 17, nullptr, nullptr), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_BAD_PARAM);
    EXPECT_TRUE(reader.Sent().empty());
}

}  // namespace
}  // namespace nyq
