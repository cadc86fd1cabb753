// SPDX-License-Identifier: MIT
// The reason the file test gives for each refusal, as `nyqctl firmware --check` prints it: the fault,
// and in its words the record, line or offset that failed and what would have passed instead.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "firmware/firmware_build_settings.h"
#include "firmware/firmware_file_check.h"
#include "firmware/firmware_refusal_text.h"
#include "firmware_fixture.h"
#include "support/case_names.h"
#include "support/failing_allocation.h"

namespace nyq {
namespace {

using firmware::FirmwareFault;

// One file the test must refuse, with the fault and the wording expected. A case supplies either
// contents to write or a path that is used as it stands.
struct ReasonCase {
    const char* name;
    std::vector<uint8_t> contents;  // written to the case's file unless `path` is given
    int format;
    FirmwareFault fault;
    std::vector<std::string> words;  // each must appear in the reason
    // Set for cases that need no file of their own, such as a missing file, a directory or a
    // device. contents is then ignored.
    const char* path = nullptr;
};

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF, and char may be signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Spells a byte as the reasons do, with two capital digits and an h: 5Ah for 0x5A. Bits above the
// low eight are dropped.
std::string HexByte(unsigned value) {
    static const char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[(value >> 4) & 0x0F], kDigits[value & 0x0F], 'h'};
}

// Builds the table when googletest expands the suite, before a test body runs. It therefore only
// prepares contents in memory and leaves writing the files to the test.
std::vector<ReasonCase> ReasonCases() {
    const std::vector<std::string> markers = sim::HexMarkerRecords();
    const std::string both = markers[0] + "\n" + markers[1] + "\n";
    const std::string good = sim::HexRecord(0x0200, 0x00, {0x11, 0x22, 0x33});
    std::string badSum = good;
    // Changes the last check digit only. The bytes 03 02 00 00 11 22 33 add up to 6Bh, so the
    // check byte is 95h and becomes 94h; length and digits stay valid, and just the sum fails.
    badSum.back() = badSum.back() == '0' ? '1' : static_cast<char>(badSum.back() - 1);
    std::string stray = good;
    // Index 9 is the first data digit, behind the colon and the eight digits of length, address
    // and type.
    stray[9] = 'G';
    const uint8_t mask = firmware::kImageMask;
    const std::vector<uint8_t> record = sim::BinaryRecord({1, 2, 3, 4, 5, 6, 7, 8}, mask);  // 10 bytes
    std::vector<uint8_t> badImageSum = record;
    // Index 0 is the length byte, so this alters the third content byte. The record still ends
    // where it should, and only its sum is wrong.
    badImageSum[3] = static_cast<uint8_t>(badImageSum[3] + 1);
    sim::BinaryFirmwareOptions otherMask;
    // Read with the build's mask, the first length byte gives 16 ^ 81h = 145, beyond the 64-byte image.
    otherMask.records = 4;
    otherMask.recordLength = 16;
    // Reading with the build's mask leaves every byte combined with 81h. The four 16-byte records
    // make the 64 bytes that the expected reason names.
    otherMask.mask = static_cast<uint8_t>(mask ^ 0x81);
    // The build's image mask as the reasons print it. Taking it from the build settings keeps the
    // expected words right for another mask value.
    const std::string markerMask = HexByte(mask);
    const std::string hexFile = sim::MakeHexFirmware({});
    const std::vector<uint8_t> image = sim::MakeBinaryFirmware({});
    return {
        {"MissingFile",
         {},
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kNotFound,
         {"no such file"},
         "/nonexistent/a.hex"},
        {"Directory",
         {},
         NYQ_FIRMWARE_BIN,
         FirmwareFault::kNotRegularFile,
         {"not a regular file", "a directory"},
         "/"},
        {"Device",
         {},
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kNotRegularFile,
         {"not a regular file", "a device"},
         "/dev/null"},
        {"NoColon",
         Bytes(both + "\n" + good.substr(1) + "\n"),
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kHexRecord,
         {"record 3 (line 4)", "does not start with ':'"}},
        {"TooShort",
         Bytes(":00\n"),
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kHexRecord,
         {"record 1 (line 1)", "fewer than 4 characters"}},
        {"TooLong",
         Bytes(both + ":" + std::string(200, '0') + "\n"),
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kHexRecord,
         {"record 3 (line 3)", "longer than 99 characters"}},
        {"StrayCharacter",
         Bytes(both + stray + "\n"),
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kHexRecord,
         {"record 3 (line 3)", "no hexadecimal digit"}},
        {"LowerCaseEndRecord",
         Bytes(both + ":00000001ff\n"),
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kHexRecord,
         {"record 3", "not the end-of-file record :00000001FF"}},
        {"LengthAgainstCount",
         Bytes(both + good + "00\n"),
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kHexRecord,
         {"record 3", "disagrees with its byte count"}},
        {"Checksum",
         Bytes(both + "\r\n\r\n" + badSum + "\r\n"),
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kHexRecord,
         {"record 3 (line 5)", "wrong checksum"}},
        {"NoMarkers",
         Bytes(good + "\n"),
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kHexMarkerCount,
         {"carries 0 firmware marker records", std::string("marker is ") + firmware::kMarkerHex}},
        {"MarkersTwice",
         Bytes(both + both),
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kHexMarkerCount,
         {"carries 4 firmware marker records (2 at 0100h, 2 at 0110h)"}},
        {"LowerCaseMarker",
         Bytes(good + "\n" + Lower(markers[0]) + "\n" + markers[1] + "\n"),
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kHexMarkerCount,
         {"carries 1 firmware marker records (0 at 0100h, 1 at 0110h)", "line 2", "lower-case"}},
        {"ImageSentAsHex",
         image,
         NYQ_FIRMWARE_HEX,
         FirmwareFault::kHexRecord,
         {"record 1 (line 1)", "send it with --bin"}},
        {"HexSentAsImage",
         Bytes(hexFile),
         NYQ_FIRMWARE_BIN,
         FirmwareFault::kImageBadChecksum,
         {"record 1 at offset 0", "send it without --bin"}},
        {"ImageTooSmall",
         std::vector<uint8_t>(record.begin(), record.end() - 1),
         NYQ_FIRMWARE_BIN,
         FirmwareFault::kImageTooSmall,
         {"9 bytes, fewer than the 10"}},
        {"ImageZeroLength",
         testing::Concat(record, std::vector<uint8_t>(4, mask)),
         NYQ_FIRMWARE_BIN,
         FirmwareFault::kImageZeroLength,
         {"record 2 at offset 10", "length 0 under the image mask " + markerMask}},
        {"ImagePastEnd",
         testing::Concat(record, {static_cast<uint8_t>(mask ^ 0x20), 0, 0}),
         NYQ_FIRMWARE_BIN,
         FirmwareFault::kImagePastEnd,
         {"record 2 at offset 10", "length 32 runs past the end of the 13-byte image"}},
        {"ImageChecksum",
         testing::Concat(record, badImageSum),
         NYQ_FIRMWARE_BIN,
         FirmwareFault::kImageBadChecksum,
         {"record 2 at offset 10", "its 10 bytes, each combined with the image mask " + markerMask,
          "not 00h"}},
        {"WrongMask",
         sim::MakeBinaryFirmware(otherMask),
         NYQ_FIRMWARE_BIN,
         FirmwareFault::kImagePastEnd,
         {"record 1 at offset 0", "length 145 runs past the end of the 64-byte image",
          "valid under the mask " + HexByte(otherMask.mask) + ", but this library is built with " +
              markerMask}},
    };
}

// Needs no state beyond the case: the file is checked directly first, and a bench is built in the
// test only for the download.
class RefusalReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(RefusalReason, NamesTheFaultAndWhereItIs) {
    const ReasonCase& c = GetParam();
    std::string path = c.path != nullptr ? c.path : testing::FirmwareBench::TempPath("reason");
    if (c.path == nullptr) {
        ASSERT_TRUE(sim::WriteFirmwareFile(path, c.contents));
    }
    // The check works on a path and a format alone, with no session or reader involved.
    const firmware::FirmwareFileCheck check = firmware::CheckFirmwareFile(path.c_str(), c.format);
    EXPECT_EQ(check.fault, c.fault);
    const std::string reason = firmware::DescribeFirmwareCheck(check);
    // Looks for fragments instead of comparing the whole text, so a case pins down the position
    // and the fault but not the full sentence. A failure prints the reason found.
    for (const std::string& words : c.words) {
        EXPECT_NE(reason.find(words), std::string::npos) << "\"" << words << "\" is not in: " << reason;
    }

    // The download refuses the file the same way, before anything is sent.
    testing::FirmwareBench bench(c.format == NYQ_FIRMWARE_BIN ? sim::FirmwareFormat::kBinary
                                                              : sim::FirmwareFormat::kHex);
    // The reason stays with the check: through the session each of these faults shows as the same
    // general error.
    EXPECT_FALSE(bench.Download(path, c.format));
    EXPECT_EQ(bench.Error(), NYQ_ERR_GENERAL);
    EXPECT_TRUE(bench.Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, RefusalReason, ::testing::ValuesIn(ReasonCases()), testing::CaseName());

TEST(RefusalReasonFileSize, OverTheLimitGivesBothSizes) {
    const std::string path = testing::FirmwareBench::TempPath("large.bin");
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    // ftruncate gives the file its size without writing contents. Five bytes over the limit makes
    // the two sizes in the reason differ.
    ASSERT_EQ(ftruncate(file, static_cast<off_t>(firmware::kMaxFirmwareFileSize + 5)), 0);
    close(file);
    const std::string reason =
        firmware::DescribeFirmwareCheck(firmware::CheckFirmwareFile(path.c_str(), NYQ_FIRMWARE_BIN));
    EXPECT_NE(reason.find("has " + std::to_string(firmware::kMaxFirmwareFileSize + 5) +
                          " bytes, more than the " + std::to_string(firmware::kMaxFirmwareFileSize)),
              std::string::npos)
        << reason;
}

TEST(RefusalReasonMemory, NoBufferForTheFileGivesItsSize) {
    if (!testing::FailingAllocations::Available()) {
        GTEST_SKIP() << "the allocator cannot be made to fail under a sanitizer";
    }
    const std::string path = testing::FirmwareBench::TempPath("no-memory.bin");
    const std::vector<uint8_t> image = sim::MakeBinaryFirmware({});
    ASSERT_TRUE(sim::WriteFirmwareFile(path, image));
    firmware::FirmwareFileCheck check;
    {
        // Allocation fails only inside this block. The path and the image are built before it and
        // the reason after it, as they need memory themselves; check is declared outside so that
        // its result outlives the block.
        const testing::FailingAllocations noBuffers(image.size());
        check = firmware::CheckFirmwareFile(path.c_str(), NYQ_FIRMWARE_BIN);
    }
    EXPECT_EQ(check.fault, FirmwareFault::kNoMemory);
    // Compared whole, unlike the table's cases, so any change to this wording has to be made here
    // too.
    EXPECT_EQ(firmware::DescribeFirmwareCheck(check),
              "no memory for the file's " + std::to_string(image.size()) + " bytes");
}

TEST(RefusalReasonValidFile, SaysWhatTheFileHolds) {
    const std::string path = testing::FirmwareBench::TempPath("valid.hex");
    ASSERT_TRUE(sim::WriteFirmwareFile(path, sim::MakeHexFirmware({})));
    const firmware::FirmwareFileCheck check = firmware::CheckFirmwareFile(path.c_str(), NYQ_FIRMWARE_HEX);
    EXPECT_TRUE(check.Passed());
    // The default options give 8 data records, which with the two markers and the end record make
    // 11.
    EXPECT_EQ(firmware::DescribeFirmwareCheck(check), "a valid Intel HEX firmware file, 11 records");
}

}  // namespace
}  // namespace nyq
