// SPDX-License-Identifier: MIT
// The test firmware files themselves: records as a standard tool writes them, binary records that add
// up under the mask, and marker records where the library looks for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firmware/firmware_build_settings.h"
#include "firmware_images.h"

namespace nyq {
namespace {

TEST(FirmwareImages, HexRecordIsWrittenAsObjcopyWritesIt) {
    // Lines of tests/data/firmware/objcopy_with_markers.hex.
    const std::vector<uint8_t> data{0x4E, 0x59, 0x51, 0x2D, 0x52, 0x45, 0x41, 0x44,
                                    0x45, 0x52, 0x2D, 0x46, 0x49, 0x52, 0x4D, 0x57};
    EXPECT_EQ(sim::HexRecord(0x0100, 0x00, data), ":100100004E59512D5245414445522D4649524D5765");
    EXPECT_EQ(sim::HexRecord(0x0000, 0x01, {}), ":00000001FF");
    EXPECT_EQ(sim::HexRecord(0x0100, 0x00, data, /*lowerCase=*/true),
              ":100100004e59512d5245414445522d4649524d5765");
}

TEST(FirmwareImages, BinaryRecordAddsUpToZeroUnderTheMask) {
    // Length 5, contents 1 2 3, check byte F5h; each stored combined with 5Ah.
    EXPECT_EQ(sim::BinaryRecord({1, 2, 3}, 0x5A), (std::vector<uint8_t>{0x5F, 0x5B, 0x58, 0x59, 0xAF}));
    EXPECT_EQ(sim::BinaryRecord({}, 0x00), (std::vector<uint8_t>{0x02, 0xFE}));
}

TEST(FirmwareImages, HexFileCarriesTheMarkerRecordsAtTheirAddresses) {
    sim::HexFirmwareOptions options;
    options.dataRecords = 2;
    options.crlf = true;
    const std::string text = sim::MakeHexFirmware(options);
    const std::vector<std::string> records = sim::HexTokens(text);
    ASSERT_EQ(records.size(), 5U);
    EXPECT_EQ(records[0].substr(3, 4), "0100");
    EXPECT_EQ(records[0].substr(9, 32), std::string(firmware::kMarkerHex, 32));
    EXPECT_EQ(records[1].substr(3, 4), "0110");
    EXPECT_EQ(records[1].substr(9, 16), std::string(firmware::kMarkerHex + 32, 16));
    EXPECT_EQ(records[4], ":00000001FF");
    EXPECT_EQ(text.substr(records[0].size(), 2), "\r\n");
    EXPECT_EQ(sim::JoinedHexRecords(text).size(), text.size() - 2 * records.size());
}

}  // namespace
}  // namespace nyq
