// SPDX-License-Identifier: MIT
// NYQControl's refusals and failures: which code each records, what goes out on the line, and the
// rules that keep an earlier code in place.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/emulated_reader.h"
#include "support/scripted_reader.h"

namespace nyq {
namespace {

using testing::Bytes;
using testing::DataBlock;
using testing::EmulatedReader;

constexpr uint32_t kNoInput = 0xFFFFFFFF;  // marks a case with a null input

struct RefusalCase {
    const char* what;
    uint32_t code;
    uint32_t inputByte;  // kNoInput: null input
    bool withOutput;
    bool ready;
    int expectedCode;
};

using Refusal = testing::EmulatedReaderTest<RefusalCase>;

TEST_P(Refusal, SendsNothingAndRecordsItsCode) {
    const RefusalCase& c = GetParam();
    reader.emulator.SetReady(c.ready);
    NYQSetLastError(reader.Handle(), 0);
    uint8_t input[2] = {static_cast<uint8_t>(c.inputByte), 0};
    uint8_t output[8] = {};
    EXPECT_EQ(NYQControl(reader.Handle(), c.code, c.inputByte == kNoInput ? nullptr : input,
                         c.withOutput ? output : nullptr),
              0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), c.expectedCode);
    EXPECT_TRUE(reader.Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, Refusal,
    ::testing::Values(
        RefusalCase{"mode 2 for code 4", 4, 2, true, true, NYQ_ERR_BAD_PARAM},
        RefusalCase{"mode 4 for code 6", 6, 4, true, true, NYQ_ERR_BAD_PARAM},
        RefusalCase{"mode 2 for code 10", 10, 2, true, true, NYQ_ERR_BAD_PARAM},
        RefusalCase{"mode 2 for code 13", 13, 2, true, true, NYQ_ERR_BAD_PARAM},
        RefusalCase{"mode 0FFh for code 21", 21, 0xFF, true, true, NYQ_ERR_BAD_PARAM},
        RefusalCase{"no input for a mode byte", 4, kNoInput, true, true, NYQ_ERR_BAD_PARAM},
        RefusalCase{"no input for any byte", 22, kNoInput, true, true, NYQ_ERR_BAD_PARAM},
        RefusalCase{"no input for a block", 12, kNoInput, true, true, NYQ_ERR_BAD_PARAM},
        RefusalCase{"no output for a 5-byte answer", 3, kNoInput, false, true, NYQ_ERR_BAD_PARAM},
        RefusalCase{"no output for an 8-byte answer", 0, kNoInput, false, true, NYQ_ERR_BAD_PARAM},
        RefusalCase{"no output for a variable answer", 7, kNoInput, false, true, NYQ_ERR_BAD_PARAM},
        RefusalCase{"code 25", 25, kNoInput, true, true, NYQ_ERR_BAD_COMMAND},
        RefusalCase{"code 26", 26, kNoInput, true, true, NYQ_ERR_BAD_COMMAND},
        RefusalCase{"code 28", 28, kNoInput, true, true, NYQ_ERR_BAD_COMMAND},
        RefusalCase{"code 100", 100, kNoInput, true, true, NYQ_ERR_BAD_COMMAND},
        RefusalCase{"code 0FFFFFFFFh", 0xFFFFFFFF, kNoInput, true, true, NYQ_ERR_BAD_COMMAND},
        RefusalCase{"code 25, not ready", 25, kNoInput, true, false, NYQ_ERR_NOT_READY},
        RefusalCase{"code 5, not ready", 5, kNoInput, true, false, NYQ_ERR_NOT_READY},
        RefusalCase{"bad mode, not ready", 4, 2, true, false, NYQ_ERR_NOT_READY}),
    testing::NameFromWhat());

TEST(ReadinessOverride, ReaderReadyByOverrideIsServedWithCtsLow) {
    EmulatedReader reader;
    NYQResetCts(reader.Handle(), 0);  // leaves RTS low and the reader ready by override
    uint8_t output[8] = {};
    EXPECT_FALSE(reader.sim.line->Rts());
    reader.sim.line->ClearHostBytes();
    // The emulator holds CTS low while RTS is low; the command still goes out and is answered.
    EXPECT_EQ(NYQControl(reader.Handle(), 0, nullptr, output), 1);
    EXPECT_FALSE(reader.Sent().empty());
}

struct FaultCase {
    const char* what;
    uint32_t code;
    sim::Misbehaviour how;
    bool succeeds;
    int expectedCode;
};

using BadAnswer = testing::EmulatedReaderTest<FaultCase>;

TEST_P(BadAnswer, RecordsTheMostPreciseCode) {
    const FaultCase& c = GetParam();
    reader.emulator.MisbehaveAlways(c.how);
    NYQSetLastError(reader.Handle(), 0);
    Bytes input = DataBlock({0x42});
    Bytes output(16, 0xEE);
    EXPECT_EQ(NYQControl(reader.Handle(), c.code, input.data(), output.data()), c.succeeds ? 1 : 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), c.expectedCode);
    if (!c.succeeds) {
        EXPECT_EQ(output, Bytes(16, 0xEE)) << "a failed command wrote to the output";
    }
}

constexpr uint64_t kEmpty = EmulatedReader::kEmptyReadUs;

INSTANTIATE_TEST_SUITE_P(
    Faults, BadAnswer,
    ::testing::Values(
        FaultCase{"fixed: wrong STX, right LRC", 0, {sim::Fault::kWrongStart}, false, NYQ_ERR_BAD_RESPONSE},
        FaultCase{"fixed: wrong LRC", 0, {sim::Fault::kWrongLrc}, false, NYQ_ERR_BAD_RESPONSE},
        FaultCase{"fixed: one byte short", 0, {sim::Fault::kShort}, false, NYQ_ERR_GENERAL},
        FaultCase{"fixed: silent", 0, {sim::Fault::kSilent}, false, NYQ_ERR_READ},
        FaultCase{"fixed: split", 0, {sim::Fault::kSplit, 4}, false, NYQ_ERR_GENERAL},
        FaultCase{"fixed: late by one read", 0, {sim::Fault::kLate, 0, kEmpty + 50000}, false, NYQ_ERR_READ},
        FaultCase{"variable: wrong STX", 7, {sim::Fault::kWrongStart}, false, NYQ_ERR_BAD_RESPONSE},
        FaultCase{"variable: wrong LRC", 7, {sim::Fault::kWrongLrc}, false, NYQ_ERR_BAD_RESPONSE},
        FaultCase{"variable: header only", 7, {sim::Fault::kShort, 3}, false, NYQ_ERR_READ},
        FaultCase{"variable: rest short", 7, {sim::Fault::kShort, 5}, false, NYQ_ERR_GENERAL},
        // The rest is asked for in one read, which gives up between its two pieces.
        FaultCase{"variable: rest in two pieces", 7, {sim::Fault::kSplit, 6}, false, NYQ_ERR_GENERAL},
        FaultCase{
            "variable: length field too long", 7, {sim::Fault::kWrongLengthField}, false, NYQ_ERR_GENERAL},
        FaultCase{"variable: silent", 7, {sim::Fault::kSilent}, false, NYQ_ERR_READ},
        FaultCase{"code 14: silent for 8 reads", 14, {sim::Fault::kSilent}, false, NYQ_ERR_READ},
        FaultCase{"code 14: heard on the fifth read",
                  14,
                  {sim::Fault::kLate, 0, 4 * kEmpty + 50000},
                  true,
                  NYQ_ERR_READ},
        FaultCase{"code 14: too late for the eighth",
                  14,
                  {sim::Fault::kLate, 0, 8 * kEmpty + 50000},
                  false,
                  NYQ_ERR_READ},
        FaultCase{"code 12: one read only", 12, {sim::Fault::kLate, 0, kEmpty + 50000}, false, NYQ_ERR_READ}),
    testing::NameFromWhat());

TEST(BadAnswerStart, VariableAnswerWithWrongStxIsNotReadFurther) {
    EmulatedReader reader;
    reader.emulator.SetAnswerData(0x10, Bytes(20, 0x33));
    reader.emulator.MisbehaveNext({sim::Fault::kWrongStart});
    uint8_t output[32] = {};
    EXPECT_EQ(NYQControl(reader.Handle(), 7, nullptr, output), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_BAD_RESPONSE);
    EXPECT_EQ(reader.sim.line->PendingForHost(), 21u);  // the data and the LRC stay unread
}

TEST(BadAnswerStart, HostileLengthFieldFailsWhenItsBytesDoNotCome) {
    EmulatedReader reader;
    // The header claims 65535 bytes; only four follow.
    testing::ScriptedReader liar = testing::AnsweringReader(Bytes{0x02, 0xFF, 0xFF, 1, 2, 3, 4});
    reader.sim.line->SetReaderSide(&liar);
    NYQSetLastError(reader.Handle(), 0);
    uint8_t output[8] = {};
    EXPECT_EQ(NYQControl(reader.Handle(), 7, nullptr, output), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_GENERAL);
    reader.sim.line->SetReaderSide(&reader.emulator);
}

struct WriteCase {
    const char* what;
    sim::LineFaults faults;
    int expectedCode;
    size_t bytesOut;
};

sim::LineFaults FailingWrites() {
    sim::LineFaults f;
    f.failWrites = true;
    return f;
}
sim::LineFaults LimitedWrites(int limit) {
    sim::LineFaults f;
    f.writeLimit = limit;
    return f;
}

using WriteFailure = testing::EmulatedReaderTest<WriteCase>;

TEST_P(WriteFailure, FailsTheCommandWithoutReading) {
    const WriteCase& c = GetParam();
    NYQSetLastError(reader.Handle(), 0);
    reader.sim.line->SetFaults(c.faults);
    uint8_t output[8] = {};
    EXPECT_EQ(NYQControl(reader.Handle(), 0, nullptr, output), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), c.expectedCode);
    EXPECT_EQ(reader.Sent().size(), c.bytesOut);
    EXPECT_TRUE(reader.emulator.Received().empty());
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteFailure,
                         ::testing::Values(WriteCase{"nothing moved", FailingWrites(), NYQ_ERR_WRITE, 0},
                                           WriteCase{"two of five bytes", LimitedWrites(2), NYQ_ERR_GENERAL,
                                                     2}),
                         testing::NameFromWhat());

class StickyCode : public ::testing::Test {
  protected:
    EmulatedReader reader;
    uint8_t output[8] = {};
};

TEST_F(StickyCode, SuccessLeavesAnEarlierBadResponse) {
    reader.emulator.MisbehaveNext({sim::Fault::kWrongLrc});
    EXPECT_EQ(NYQControl(reader.Handle(), 0, nullptr, output), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_BAD_RESPONSE);
    EXPECT_EQ(NYQControl(reader.Handle(), 0, nullptr, output), 1);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_BAD_RESPONSE);
}

TEST_F(StickyCode, FailureWithoutItsOwnCodeKeepsTheEarlierOne) {
    NYQSetLastError(reader.Handle(), NYQ_ERR_BAD_RESPONSE);
    reader.emulator.MisbehaveNext({sim::Fault::kShort});
    EXPECT_EQ(NYQControl(reader.Handle(), 0, nullptr, output), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_BAD_RESPONSE);
}

TEST_F(StickyCode, FailureWithItsOwnCodeOverwritesTheEarlierOne) {
    NYQSetLastError(reader.Handle(), NYQ_ERR_READ);
    reader.emulator.MisbehaveNext({sim::Fault::kWrongStart});
    EXPECT_EQ(NYQControl(reader.Handle(), 0, nullptr, output), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_BAD_RESPONSE);
}

TEST(CommandLock, ExchangesOnOneSessionDoNotInterleave) {
    EmulatedReader reader;
    reader.emulator.SetAnswerData(0x01, {0x11, 0x11, 0x11, 0x11});
    reader.emulator.SetAnswerData(0x05, {0x55, 0x55});
    std::atomic<int> wrong{0};
    auto run = [&](uint32_t code, uint8_t expected) {
        for (int i = 0; i < 200; ++i) {
            uint8_t output[4] = {};
            if (NYQControl(reader.Handle(), code, nullptr, output) != 1 || output[0] != expected) {
                ++wrong;
            }
        }
    };
    std::thread first(run, 0, 0x11);
    std::thread second(run, 5, 0x55);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace nyq
