// SPDX-License-Identifier: MIT
// The configuration word over RS232, both ways through the reader emulator, with the misbehaving
// reader and the error-code rules.
#include <gtest/gtest.h>

#include "support/emulated_reader.h"

namespace nyq {
namespace {

using testing::Bytes;
using testing::CommandFrame;
using testing::EmulatedReader;
using Word = sim::ReaderEmulator::ConfigWordBytes;

constexpr uint64_t kEmpty = EmulatedReader::kEmptyReadUs;

Word Pattern(uint8_t seed) {
    Word word{};
    for (size_t i = 0; i < word.size(); ++i) {
        word[i] = static_cast<uint8_t>(seed + i * 3);
    }
    return word;
}

class ConfigWord : public ::testing::Test {
  protected:
    void SetUp() override { NYQSetLastError(reader.Handle(), 0); }

    EmulatedReader reader;
    Word word = Pattern(0x40);
    Word untouched = Pattern(0xC0);
};

TEST_F(ConfigWord, ReadSendsTheReadCommandAndDeliversTheStoredWord) {
    reader.emulator.SetConfigWord(word);
    Word got = untouched;
    ASSERT_EQ(NYQGetconfigureWordRS232(reader.Handle(), got.data()), 1);
    EXPECT_EQ(reader.Sent(), (Bytes{0x02, 0x11, 0x00, 0x00, 0x13}));
    EXPECT_EQ(got, word);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_OK);
}

TEST_F(ConfigWord, WriteSendsTheWholeWordAndTheReaderKeepsIt) {
    ASSERT_EQ(NYQSetconfigureWordRS232(reader.Handle(), word.data()), 1);
    const Bytes sent = reader.Sent();
    ASSERT_EQ(sent.size(), 133u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 4), (Bytes{0x02, 0x12, 0x00, 0x80}));
    EXPECT_EQ(sent, CommandFrame(0x12, Bytes(word.begin(), word.end())));
    EXPECT_EQ(reader.emulator.ConfigWord(), word);

    Word back = untouched;
    ASSERT_EQ(NYQGetconfigureWordRS232(reader.Handle(), back.data()), 1);
    EXPECT_EQ(back, word);
}

TEST_F(ConfigWord, WriteAcceptsAnyStatusInAWellFormedAnswer) {
    reader.emulator.SetAnswerData(0x12, {0x97, 0x15});
    EXPECT_EQ(NYQSetconfigureWordRS232(reader.Handle(), word.data()), 1);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_OK);
}

TEST_F(ConfigWord, LateReadAnswerIsHeardWithinEightReadsAndLeavesTheReadCode) {
    reader.emulator.SetConfigWord(word);
    reader.emulator.MisbehaveNext({sim::Fault::kLate, 0, 7 * kEmpty + 50000});
    Word got = untouched;
    ASSERT_EQ(NYQGetconfigureWordRS232(reader.Handle(), got.data()), 1);
    EXPECT_EQ(got, word);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_READ);
}

TEST_F(ConfigWord, ReadAnswerAfterEightEmptyReadsIsTooLate) {
    reader.emulator.MisbehaveNext({sim::Fault::kLate, 0, 8 * kEmpty + 50000});
    Word got = untouched;
    EXPECT_EQ(NYQGetconfigureWordRS232(reader.Handle(), got.data()), 0);
    EXPECT_EQ(got, untouched);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_READ);
}

TEST_F(ConfigWord, ReadAnswerInTwoPiecesIsNotReassembled) {
    reader.emulator.SetConfigWord(word);
    reader.emulator.MisbehaveNext({sim::Fault::kSplit, 60});
    Word got = untouched;
    EXPECT_EQ(NYQGetconfigureWordRS232(reader.Handle(), got.data()), 0);
    EXPECT_EQ(got, untouched);
    EXPECT_EQ(reader.sim.line->PendingForHost(), 0u) << "both pieces were read and dropped";
}

struct ConfigFaultCase {
    const char* what;
    bool write;
    sim::Misbehaviour how;
    int expectedCode;
};

using ConfigFault = testing::EmulatedReaderTest<ConfigFaultCase>;

TEST_P(ConfigFault, FailsWithItsCodeAndLeavesTheHostsBufferAlone) {
    const ConfigFaultCase& c = GetParam();
    NYQSetLastError(reader.Handle(), 0);
    reader.emulator.MisbehaveAlways(c.how);
    Word buffer = Pattern(0x01);
    const Word before = buffer;
    const int result = c.write ? NYQSetconfigureWordRS232(reader.Handle(), buffer.data())
                               : NYQGetconfigureWordRS232(reader.Handle(), buffer.data());
    EXPECT_EQ(result, 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), c.expectedCode);
    EXPECT_EQ(buffer, before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ConfigFault,
    ::testing::Values(
        ConfigFaultCase{"read: wrong STX, right LRC", false, {sim::Fault::kWrongStart}, NYQ_ERR_BAD_RESPONSE},
        ConfigFaultCase{"read: wrong LRC", false, {sim::Fault::kWrongLrc}, NYQ_ERR_BAD_RESPONSE},
        ConfigFaultCase{
            "read: one byte short, then seven empty reads", false, {sim::Fault::kShort}, NYQ_ERR_READ},
        ConfigFaultCase{"read: silent", false, {sim::Fault::kSilent}, NYQ_ERR_READ},
        ConfigFaultCase{"write: wrong STX", true, {sim::Fault::kWrongStart}, NYQ_ERR_BAD_RESPONSE},
        ConfigFaultCase{"write: wrong LRC", true, {sim::Fault::kWrongLrc}, NYQ_ERR_BAD_RESPONSE},
        ConfigFaultCase{"write: short", true, {sim::Fault::kShort}, NYQ_ERR_GENERAL},
        ConfigFaultCase{"write: silent", true, {sim::Fault::kSilent}, NYQ_ERR_READ},
        ConfigFaultCase{"write: one read only", true, {sim::Fault::kLate, 0, kEmpty + 50000}, NYQ_ERR_READ}),
    testing::NameFromWhat());

TEST_F(ConfigWord, NotReadyRefusesBothWithoutSending) {
    reader.emulator.SetReady(false);
    Word got = untouched;
    EXPECT_EQ(NYQGetconfigureWordRS232(reader.Handle(), got.data()), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_NOT_READY);
    NYQSetLastError(reader.Handle(), 0);
    EXPECT_EQ(NYQSetconfigureWordRS232(reader.Handle(), word.data()), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_NOT_READY);
    EXPECT_TRUE(reader.Sent().empty());
    EXPECT_EQ(got, untouched);
}

TEST_F(ConfigWord, NullWordIsRefusedBeforeAnythingIsSent) {
    EXPECT_EQ(NYQGetconfigureWordRS232(reader.Handle(), nullptr), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_BAD_PARAM);
    NYQSetLastError(reader.Handle(), 0);
    EXPECT_EQ(NYQSetconfigureWordRS232(reader.Handle(), nullptr), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_BAD_PARAM);
    EXPECT_TRUE(reader.Sent().empty());
}

TEST_F(ConfigWord, FailureWithoutItsOwnCodeKeepsAnEarlierBadResponse) {
    reader.emulator.MisbehaveNext({sim::Fault::kWrongLrc});
    Word got = untouched;
    EXPECT_EQ(NYQGetconfigureWordRS232(reader.Handle(), got.data()), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_BAD_RESPONSE);
    reader.emulator.MisbehaveNext({sim::Fault::kShort});
    EXPECT_EQ(NYQSetconfigureWordRS232(reader.Handle(), word.data()), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_BAD_RESPONSE);
}

TEST_F(ConfigWord, WriteThatMovesNothingRecordsTheWriteCode) {
    sim::LineFaults faults;
    faults.failWrites = true;
    reader.sim.line->SetFaults(faults);
    EXPECT_EQ(NYQSetconfigureWordRS232(reader.Handle(), word.data()), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_WRITE);
    faults = sim::LineFaults{};
    faults.writeLimit = 100;
    reader.sim.line->SetFaults(faults);
    NYQSetLastError(reader.Handle(), 0);
    EXPECT_EQ(NYQSetconfigureWordRS232(reader.Handle(), word.data()), 0);
    EXPECT_EQ(NYQGetLastError(reader.Handle()), NYQ_ERR_GENERAL);
    EXPECT_NE(reader.emulator.ConfigWord(), word);
}

}  // namespace
}  // namespace nyq
