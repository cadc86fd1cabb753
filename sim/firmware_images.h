// SPDX-License-Identifier: MIT
// Firmware files for tests, the benchmark and nyq-mkfirmware: Intel HEX files that carry the firmware
// marker records at 0100h and 0110h, and binary images of records with the image mask applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "firmware/firmware_build_settings.h"
#include "firmware/hex_record.h"

namespace nyq::sim {

// The largest data field of a HEX record that the library takes (99 characters in all).
constexpr size_t kMaxHexRecordData = firmware::kMaxHexRecordData;

struct HexFirmwareOptions {
    size_t dataRecords = 8;      // records besides the two marker records and the end record
    size_t bytesPerRecord = 16;  // 1 to 255; beyond kMaxHexRecordData the library refuses the file
    uint16_t firstAddress = 0x0200;
    bool markers = true;     // the two marker records, before the data records
    bool endRecord = true;   // ":00000001FF" as the last record
    bool crlf = false;       // CR LF line ends instead of LF
    bool lowerCase = false;  // hexadecimal letters in lower case (then the markers no longer count)
    uint32_t seed = 1;       // of the data bytes
};

struct BinaryFirmwareOptions {
    size_t records = 4;
    size_t recordLength = 16;  // whole length of each record, 2 to 255
    uint8_t mask = firmware::kImageMask;
    uint32_t seed = 1;
};

// One record: ':', byte count, address, type, data, checksum, in upper case unless `lowerCase`.
std::string HexRecord(uint16_t address, uint8_t type, const std::vector<uint8_t>& data,
                      bool lowerCase = false);
// The two records that carry the firmware marker, as a firmware file writes them (in upper case).
std::vector<std::string> HexMarkerRecords(bool lowerCase = false);
// A whole file's text; each record ends with the chosen line end.
std::string MakeHexFirmware(const HexFirmwareOptions& options);
// The records of a HEX text: its white-space-separated tokens, in order.
std::vector<std::string> HexTokens(const std::string& text);
// Records back to back without any separator: what the reader receives of a HEX file.
std::string JoinedHexRecords(const std::string& text);

// The 24 marker bytes as the library was built with them.
std::vector<uint8_t> FirmwareMarker();

// A binary record holding `contents`: a length byte, the contents and a check byte that makes the
// record add up to 0, every byte then combined with `mask`.
std::vector<uint8_t> BinaryRecord(const std::vector<uint8_t>& contents, uint8_t mask);
std::vector<uint8_t> MakeBinaryFirmware(const BinaryFirmwareOptions& options);

// Writes `bytes` to `path`, replacing the file; false on any failure.
bool WriteFirmwareFile(const std::string& path, const std::string& bytes);
bool WriteFirmwareFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace nyq::sim
