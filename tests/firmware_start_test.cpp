// SPDX-License-Identifier: MIT
// The start command of a firmware download and the ways its answer can fail, for both file formats:
// the code each failure records, the reports made up to it, and the session left as before.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "firmware_fixture.h"
#include "support/scripted_reader.h"

namespace nyq {
namespace {

using sim::FirmwareFormat;
using sim::StartFault;

// The fields are filled by position in the table below, so their order matters. The fault and the
// status are both set for each row; where the receiver answers without a fault, the status alone
// makes the start fail.
struct StartFailure {
    const char* name;
    StartFault fault;
    uint8_t statusHigh;
    uint8_t statusLow;
    int writeLimit;  // -1: the start command goes out whole
    int code;
    std::vector<int> reports;
};

// The reports show how far the start got: 2 is the last when the command is cut short, 5 when no
// full answer comes, 10 when the LRC is wrong, 13 when the LRC holds but the status is not 9000h.
// The 9100h row shows that a low byte of 00h is not enough.
const StartFailure kStartFailures[] = {
    {"NotWrittenWhole", StartFault::kNone, 0x90, 0x00, 3, NYQ_ERR_REFUSED, {0, 2}},
    {"Silent", StartFault::kSilent, 0x90, 0x00, -1, NYQ_ERR_REFUSED, {0, 2, 5}},
    {"ShortAnswer", StartFault::kShort, 0x90, 0x00, -1, NYQ_ERR_REFUSED, {0, 2, 5}},
    {"WrongLrc", StartFault::kWrongLrc, 0x90, 0x00, -1, NYQ_ERR_BAD_RESPONSE, {0, 2, 5, 10}},
    {"Restart15", StartFault::kNone, 0x97, 0x15, -1, NYQ_ERR_REFUSED, {0, 2, 5, 10, 13}},
    {"Restart16", StartFault::kNone, 0x97, 0x16, -1, NYQ_ERR_REFUSED, {0, 2, 5, 10, 13}},
    {"OtherStatus", StartFault::kNone, 0x6A, 0x80, -1, NYQ_ERR_REFUSED, {0, 2, 5, 10, 13}},
    {"AcceptedLowByteOnly", StartFault::kNone, 0x91, 0x00, -1, NYQ_ERR_REFUSED, {0, 2, 5, 10, 13}},
};

class StartCommand : public ::testing::TestWithParam<std::tuple<StartFailure, FirmwareFormat>> {
  protected:
    StartCommand() : bench(std::get<1>(GetParam())) {}

    // A valid file of the bench's format and the request's fileFormat for it.
    std::string ValidFile(int* fileFormat) {
        // The parameter that built the bench also picks the file, so the receiver and the file
        // have the same format.
        if (std::get<1>(GetParam()) == FirmwareFormat::kHex) {
            *fileFormat = NYQ_FIRMWARE_HEX;
            return bench.WriteFile("start.hex", sim::MakeHexFirmware(sim::HexFirmwareOptions{}));
        }
        *fileFormat = NYQ_FIRMWARE_BIN;
        return bench.WriteFile("start.bin", sim::MakeBinaryFirmware(sim::BinaryFirmwareOptions{}));
    }

    testing::FirmwareBench bench;
};

TEST_P(StartCommand, FailureRecordsItsCodeAndSendsNoRecord) {
    const StartFailure& c = std::get<0>(GetParam());
    int fileFormat = 0;
    const std::string path = ValidFile(&fileFormat);
    bench.receiver.SetStartFault(c.fault);
    bench.receiver.SetStartStatus(c.statusHigh, c.statusLow);
    // Only a limit of 0 or more puts a fault on the line; with 3, the first three bytes of the
    // command go out.
    if (c.writeLimit >= 0) {
        sim::LineFaults faults;
        faults.writeLimit = c.writeLimit;
        bench.reader.sim.line->SetFaults(faults);
    }
    EXPECT_FALSE(bench.Download(path, fileFormat));
    bench.reader.sim.line->SetFaults(sim::LineFaults{});
    EXPECT_EQ(bench.Error(), c.code);
    EXPECT_EQ(bench.reports, c.reports);
    EXPECT_EQ(bench.receiver.RecordsReceived(), 0U);
    const std::vector<uint8_t> start = testing::DownloadStartCommand();
    // Comparing everything sent also rules out a second attempt: after 9715h or 9716h the start
    // command must still have gone out just once.
    const size_t sent = c.writeLimit >= 0 ? static_cast<size_t>(c.writeLimit) : start.size();
    EXPECT_EQ(bench.Sent(),
              std::vector<uint8_t>(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(sent)));
    bench.ExpectSessionAsBefore();
}

// Each failure runs with both formats, which gives names such as SilentHex and SilentBin.
// GoogleTest needs them unique, so the format is part of the name.
INSTANTIATE_TEST_SUITE_P(Failures, StartCommand,
                         ::testing::Combine(::testing::ValuesIn(kStartFailures),
                                            ::testing::Values(FirmwareFormat::kHex, FirmwareFormat::kBinary)),
                         [](const ::testing::TestParamInfo<std::tuple<StartFailure, FirmwareFormat>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == FirmwareFormat::kHex ? "Hex" : "Bin");
                         });

TEST(StartCommandAnswer, FirstByteAndLengthFieldAreNotLookedAt) {
    // An answer whose bytes cancel out without STX: 00h 00h 00h 90h 00h 90h.
    testing::FirmwareBench bench(FirmwareFormat::kHex);
    const std::string path = bench.WriteFile("start.hex", sim::MakeHexFirmware(sim::HexFirmwareOptions{}));
    // The length of what came in alone picks the answer: five bytes get the odd one, whose status
    // 90h 00h still sits at the fourth and fifth byte, and other lengths get a regular accepted
    // answer.
    testing::ScriptedReader odd([](sim::SimSerialLine& line, const std::vector<uint8_t>& got, uint64_t at) {
        if (got.size() == 5) {
            line.SendToHost(std::vector<uint8_t>{0x00, 0x00, 0x00, 0x90, 0x00, 0x90}, at);
        } else {
            line.SendToHost(std::vector<uint8_t>{0x02, 0x00, 0x02, 0x90, 0x00, 0x90}, at);
        }
    });
    bench.reader.sim.line->SetReaderSide(&odd);
    EXPECT_TRUE(bench.Download(path, NYQ_FIRMWARE_HEX));
    // The emulator goes back on the line because `odd` is destroyed before the bench, whose line
    // would otherwise still point to it.
    bench.reader.sim.line->SetReaderSide(&bench.reader.emulator);
}

}  // namespace
}  // namespace nyq
