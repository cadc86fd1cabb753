// SPDX-License-Identifier: MIT
// Firmware files that the test pass refuses before anything reaches the reader: each rule of the Intel
// HEX records and of the binary image, checked through NYQControl code 17 and against the reason the
// file check gives.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "firmware/binary_image.h"
#include "firmware/firmware_build_settings.h"
#include "firmware/hex_file_check.h"
#include "firmware/hex_token_reader.h"
#include "firmware_fixture.h"
#include "support/case_names.h"

namespace nyq {
namespace {

using firmware::BinaryImageCheck;
using firmware::HexFileCheck;
using firmware::HexRecordCheck;

// A refused download: no report, nothing sent, a general failure unless a code was there, and the
// session as before.
void ExpectRefusedUntouched(testing::FirmwareBench& bench, const char* path, int fileFormat) {
    NYQSetLastError(bench.reader.Handle(), NYQ_OK);
    EXPECT_FALSE(bench.Download(path, fileFormat));
    EXPECT_EQ(bench.Error(), NYQ_ERR_GENERAL);
    EXPECT_TRUE(bench.reports.empty());
    EXPECT_TRUE(bench.Sent().empty());
    EXPECT_EQ(bench.receiver.Starts(), 0);
    bench.ExpectSessionAsBefore();
}

void ExpectRefusedUntouched(testing::FirmwareBench& bench, const std::string& path, int fileFormat) {
    ExpectRefusedUntouched(bench, path.c_str(), fileFormat);
}

struct HexRefusal {
    const char* name;
    std::string text;
    HexFileCheck check;
    HexRecordCheck record;
};

std::string Markers() {
    const std::vector<std::string> markers = sim::HexMarkerRecords();
    return markers[0] + "\n" + markers[1] + "\n";
}

std::vector<HexRefusal> HexRefusals() {
    const std::vector<std::string> markers = sim::HexMarkerRecords();
    const std::string good = sim::HexRecord(0x0200, 0x00, {0x11, 0x22, 0x33});  // :03020000112233 + sum
    std::string badSum = good;
    badSum.back() = badSum.back() == '0' ? '1' : static_cast<char>(badSum.back() - 1);
    std::string stray = good;
    stray[9] = 'G';
    std::string withZero = good;
    withZero[10] = '\0';
    const std::string longest = sim::HexRecord(0x0300, 0x00, std::vector<uint8_t>(44, 0xA5));
    const std::string tooLong = sim::HexRecord(0x0300, 0x00, std::vector<uint8_t>(45, 0xA5));
    std::string lowerMarker = markers[0];
    for (char& c : lowerMarker) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return {
        {"NoColon", Markers() + good.substr(1) + "\n", HexFileCheck::kBadRecord, HexRecordCheck::kNoColon},
        {"ThreeCharacters", Markers() + ":00\n", HexFileCheck::kBadRecord, HexRecordCheck::kTooShort},
        {"TooLongRecord", Markers() + longest + "\n" + tooLong + "\n", HexFileCheck::kBadRecord,
         HexRecordCheck::kTooLong},
        {"HugeToken", Markers() + ":" + std::string(100000, '0') + "\n", HexFileCheck::kBadRecord,
         HexRecordCheck::kTooLong},
        {"StrayCharacter", Markers() + stray + "\n", HexFileCheck::kBadRecord, HexRecordCheck::kBadDigit},
        {"ZeroByteInRecord", Markers() + withZero + "\n", HexFileCheck::kBadRecord,
         HexRecordCheck::kBadDigit},
        {"CountNotHex", Markers() + ":ZZ0000001234\n", HexFileCheck::kBadRecord, HexRecordCheck::kBadDigit},
        {"EmptyRecordNotTheEnd", Markers() + ":0000000000\n", HexFileCheck::kBadRecord,
         HexRecordCheck::kBadEmptyRecord},
        {"LowerCaseEndRecord", Markers() + ":00000001ff\n", HexFileCheck::kBadRecord,
         HexRecordCheck::kBadEmptyRecord},
        {"LengthBelowCount", Markers() + good.substr(0, good.size() - 2) + "\n", HexFileCheck::kBadRecord,
         HexRecordCheck::kBadLength},
        {"LengthAboveCount", Markers() + good + "00\n", HexFileCheck::kBadRecord, HexRecordCheck::kBadLength},
        {"ChecksumOffByOne", Markers() + badSum + "\n", HexFileCheck::kBadRecord,
         HexRecordCheck::kBadChecksum},
        {"BadRecordAfterTheEnd", Markers() + ":00000001FF\n" + badSum + "\n", HexFileCheck::kBadRecord,
         HexRecordCheck::kBadChecksum},
        {"EmptyFile", "", HexFileCheck::kMarkerCount, HexRecordCheck::kValid},
        {"NoMarkers", good + "\n:00000001FF\n", HexFileCheck::kMarkerCount, HexRecordCheck::kValid},
        {"FirstMarkerOnly", markers[0] + "\n" + good + "\n", HexFileCheck::kMarkerCount,
         HexRecordCheck::kValid},
        {"SecondMarkerOnly", markers[1] + "\n", HexFileCheck::kMarkerCount, HexRecordCheck::kValid},
        {"MarkersTwice", Markers() + Markers(), HexFileCheck::kMarkerCount, HexRecordCheck::kValid},
        {"LowerCaseMarker", lowerMarker + "\n" + markers[1] + "\n", HexFileCheck::kMarkerCount,
         HexRecordCheck::kValid},
    };
}

class HexFileRefusal : public ::testing::TestWithParam<HexRefusal> {
  protected:
    HexFileRefusal() : bench(sim::FirmwareFormat::kHex) {}
    testing::FirmwareBench bench;
};

TEST_P(HexFileRefusal, IsRefusedForItsReasonBeforeAnythingIsSent) {
    const HexRefusal& c = GetParam();
    const std::string path = bench.WriteFile("refused.hex", c.text);

    firmware::HexTokenReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    const firmware::HexFileInfo info = firmware::CheckHexFile(reader);
    EXPECT_EQ(info.check, c.check);
    EXPECT_EQ(info.record, c.record);

    ExpectRefusedUntouched(bench, path, NYQ_FIRMWARE_HEX);
}

INSTANTIATE_TEST_SUITE_P(Rules, HexFileRefusal, ::testing::ValuesIn(HexRefusals()), testing::CaseName());

TEST(HexFileCheck, CountsEveryRecordAndBothMarkers) {
    sim::HexFirmwareOptions options;
    options.dataRecords = 5;
    options.bytesPerRecord = sim::kMaxHexRecordData;  // 99 characters, the longest record taken
    const std::string path = testing::FirmwareBench::TempPath("count.hex");
    ASSERT_TRUE(sim::WriteFirmwareFile(path, sim::MakeHexFirmware(options)));
    firmware::HexTokenReader reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    const firmware::HexFileInfo info = firmware::CheckHexFile(reader);
    EXPECT_EQ(info.check, HexFileCheck::kValid);
    EXPECT_EQ(info.recordCount, 8U);
    EXPECT_EQ(info.markerRecords, 2);
}

TEST(HexFileCheck, MarkerMatchIgnoresCountAndTypeButNeedsItsAddressAndDigits) {
    const std::vector<uint8_t> marker = sim::FirmwareMarker();
    const auto split = marker.begin() + firmware::kMarkerFirstPartSize;
    const std::vector<uint8_t> firstBytes(marker.begin(), split);
    const std::vector<uint8_t> secondBytes(split, marker.end());
    std::vector<uint8_t> longerSecond = secondBytes;
    longerSecond.insert(longerSecond.end(), {0xDE, 0xAD});
    struct Case {
        const char* name;
        std::string record;
        firmware::MarkerPart part;
    };
    const Case cases[] = {
        {"first part", sim::HexRecord(0x0100, 0x00, firstBytes), firmware::MarkerPart::kFirst},
        {"second part followed by more data", sim::HexRecord(0x0110, 0x00, longerSecond),
         firmware::MarkerPart::kSecond},
        {"another record type", sim::HexRecord(0x0100, 0x04, firstBytes), firmware::MarkerPart::kFirst},
        {"first part at another address", sim::HexRecord(0x0200, 0x00, firstBytes),
         firmware::MarkerPart::kNone},
        {"second part at the first address", sim::HexRecord(0x0100, 0x00, secondBytes),
         firmware::MarkerPart::kNone},
        {"second part cut short", sim::HexRecord(0x0110, 0x00, {secondBytes.begin(), secondBytes.end() - 1}),
         firmware::MarkerPart::kNone},
        {"lower-case digits", sim::HexRecord(0x0100, 0x00, firstBytes, /*lowerCase=*/true),
         firmware::MarkerPart::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const firmware::HexRecordInfo info = firmware::CheckHexRecord(c.record.data(), c.record.size());
        EXPECT_EQ(info.check, HexRecordCheck::kValid);
        EXPECT_EQ(info.marker, c.part);
    }
}

TEST(HexFileRefusalSticky, EarlierCodeStaysWhenAFileIsRefused) {
    testing::FirmwareBench bench(sim::FirmwareFormat::kHex);
    const std::string path = bench.WriteFile("no-markers.hex", std::string(":00000001FF\n"));
    NYQSetLastError(bench.reader.Handle(), NYQ_ERR_BAD_RESPONSE);
    EXPECT_FALSE(bench.Download(path, NYQ_FIRMWARE_HEX));
    EXPECT_EQ(bench.Error(), NYQ_ERR_BAD_RESPONSE);
}

TEST(HexFileRefusalMissing, FileThatCannotBeOpenedOrReadIsRefused) {
    testing::FirmwareBench bench(sim::FirmwareFormat::kHex);
    ExpectRefusedUntouched(bench, testing::FirmwareBench::TempPath("does-not-exist.hex"), NYQ_FIRMWARE_HEX);
    // A folder is no regular file.
    ExpectRefusedUntouched(bench, ::testing::TempDir(), NYQ_FIRMWARE_HEX);
}

struct BinRefusal {
    const char* name;
    std::vector<uint8_t> image;
    BinaryImageCheck check;
};

std::vector<BinRefusal> BinRefusals() {
    const uint8_t mask = firmware::kImageMask;
    const std::vector<uint8_t> record = sim::BinaryRecord({1, 2, 3, 4, 5, 6, 7, 8}, mask);  // 10 bytes
    std::vector<uint8_t> badSum = record;
    badSum[3] = static_cast<uint8_t>(badSum[3] + 1);
    return {
        {"NineBytes", std::vector<uint8_t>(record.begin(), record.end() - 1), BinaryImageCheck::kTooSmall},
        {"EmptyFile", {}, BinaryImageCheck::kTooSmall},
        {"ZeroLength", testing::Concat(record, std::vector<uint8_t>(4, mask)), BinaryImageCheck::kZeroLength},
        {"LastRecordPastTheEnd", testing::Concat(record, {static_cast<uint8_t>(mask ^ 0x20), 0, 0}),
         BinaryImageCheck::kPastEnd},
        {"TrailingBytes", testing::Concat(record, {static_cast<uint8_t>(mask ^ 0x02), 0x11}),
         BinaryImageCheck::kBadChecksum},
        {"BadSum", testing::Concat(record, badSum), BinaryImageCheck::kBadChecksum},
    };
}

class BinFileRefusal : public ::testing::TestWithParam<BinRefusal> {
  protected:
    BinFileRefusal() : bench(sim::FirmwareFormat::kBinary) {}
    testing::FirmwareBench bench;
};

TEST_P(BinFileRefusal, IsRefusedForItsReasonBeforeAnythingIsSent) {
    const BinRefusal& c = GetParam();
    EXPECT_EQ(firmware::CheckBinaryImage(c.image.data(), c.image.size(), firmware::kImageMask).check,
              c.check);
    const std::string path = bench.WriteFile("refused.bin", c.image);
    ExpectRefusedUntouched(bench, path, NYQ_FIRMWARE_BIN);
}

INSTANTIATE_TEST_SUITE_P(Rules, BinFileRefusal, ::testing::ValuesIn(BinRefusals()), testing::CaseName());

TEST(BinFileRefusalPaths, MissingPathAndFolderAreRefused) {
    testing::FirmwareBench bench(sim::FirmwareFormat::kBinary);
    ExpectRefusedUntouched(bench, testing::FirmwareBench::TempPath("does-not-exist.bin"), NYQ_FIRMWARE_BIN);
    ExpectRefusedUntouched(bench, ::testing::TempDir(), NYQ_FIRMWARE_BIN);
}

TEST(FileRefusalPaths, NullPathIsRefusedInBothFormats) {
    testing::FirmwareBench hex(sim::FirmwareFormat::kHex);
    ExpectRefusedUntouched(hex, nullptr, NYQ_FIRMWARE_HEX);
    testing::FirmwareBench bin(sim::FirmwareFormat::kBinary);
    ExpectRefusedUntouched(bin, nullptr, NYQ_FIRMWARE_BIN);
}

TEST(FileRefusalDevices, DeviceThatNeverEndsIsRefusedAtOnce) {
    const char* endless = "/dev/zero";
    if (std::FILE* probe = std::fopen(endless, "rb")) {
        std::fclose(probe);
    } else {
        GTEST_SKIP() << endless << " is not there";
    }
    testing::FirmwareBench bench(sim::FirmwareFormat::kHex);
    ExpectRefusedUntouched(bench, endless, NYQ_FIRMWARE_HEX);
    ExpectRefusedUntouched(bench, endless, NYQ_FIRMWARE_BIN);
}

}  // namespace
}  // namespace nyq
