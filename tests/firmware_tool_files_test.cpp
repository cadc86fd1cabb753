// SPDX-License-Identifier: MIT
// Intel HEX files written by a standard tool (GNU objcopy, see tests/data/firmware/make_tool_fixtures.sh):
// the parser is held against files this project did not write. Both come from the same 512 bytes, one
// with the default firmware marker placed at 0100h and 0110h before the conversion.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "firmware/hex_file_check.h"
#include "firmware/hex_token_reader.h"
#include "firmware_fixture.h"

namespace nyq {
namespace {

// The marker the fixture carries: the build's default, "NYQ-READER-FIRMWARE-0001".
constexpr char kFixtureMarkerHex[] = "4E59512D5245414445522D4649524D574152452D30303031";

std::string FixturePath(const char* name) {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of("/\\") + 1) + "data/firmware/" + name;
}

std::string ReadText(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return text;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    std::fclose(file);
    return text;
}

firmware::HexFileInfo CheckFile(const std::string& path) {
    firmware::HexTokenReader reader;
    EXPECT_TRUE(reader.Open(path.c_str())) << path;
    return firmware::CheckHexFile(reader);
}

TEST(ToolMadeHexFile, WithoutMarkersIsRefusedForTheMarkersOnly) {
    const std::string path = FixturePath("objcopy_without_markers.hex");
    const firmware::HexFileInfo info = CheckFile(path);
    EXPECT_EQ(info.check, firmware::HexFileCheck::kMarkerCount);
    EXPECT_EQ(info.markerRecords, 0);
    EXPECT_EQ(info.recordCount, 33U) << "32 data records of 16 bytes and the end record, all well formed";

    testing::FirmwareBench bench(sim::FirmwareFormat::kHex);
    EXPECT_FALSE(bench.Download(path, NYQ_FIRMWARE_HEX));
    EXPECT_EQ(bench.Error(), NYQ_ERR_GENERAL);
    EXPECT_TRUE(bench.Sent().empty());
}

TEST(ToolMadeHexFile, WithMarkersIsSentRecordForRecord) {
    if (std::string(firmware::kMarkerHex) != kFixtureMarkerHex) {
        GTEST_SKIP() << "the fixture carries the default marker; this build has another";
    }
    const std::string path = FixturePath("objcopy_with_markers.hex");
    const std::string text = ReadText(path);
    ASSERT_NE(text.find("\r\n"), std::string::npos) << "objcopy writes CR LF line ends";
    const firmware::HexFileInfo info = CheckFile(path);
    EXPECT_EQ(info.check, firmware::HexFileCheck::kValid);
    EXPECT_EQ(info.markerRecords, 2);

    testing::FirmwareBench bench(sim::FirmwareFormat::kHex);
    ASSERT_TRUE(bench.Download(path, NYQ_FIRMWARE_HEX));
    const std::vector<std::string> tokens = sim::HexTokens(text);
    ASSERT_EQ(bench.receiver.Records().size(), tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(bench.receiver.Records()[i], testing::BytesOf(tokens[i])) << "record " << i;
    }
    EXPECT_EQ(bench.reports.back(), 100);
}

}  // namespace
}  // namespace nyq
