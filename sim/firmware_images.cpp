// SPDX-License-Identifier: MIT
#include "firmware_images.h"

#include <cstdio>
#include <random>

namespace nyq::sim {
namespace {

// Builds synthetic firmware in memory, as Intel HEX text or as masked binary records, and writes
// it to disk. Each record is assembled on its own with a check byte computed over its bytes, then
// appended to the file's contents. Data bytes come from a generator seeded by the options, so a
// build repeats its output for equal options. The token helpers go the other way and cut HEX text
// back into records.
constexpr uint8_t kDataRecordType = 0x00;
constexpr uint8_t kEndRecordType = 0x01;

void AppendByte(std::string* text, uint8_t value, bool lowerCase) {
    const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    text->push_back(digits[value >> 4]);
    text->push_back(digits[value & 0x0F]);
}

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count) {
    // The distribution draws int because the standard does not allow a byte-sized type here. How
    // it maps the generator's output is left to the standard library, so one seed may give other
    // bytes on another toolchain.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> bytes(count);
    for (auto& value : bytes) {
        value = static_cast<uint8_t>(byte(random));
    }
    return bytes;
}

bool WriteBytes(const std::string& path, const void* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file) == size;
    // fclose stands first so that the file is closed even after a short write, and so that a
    // failure to flush buffered bytes also counts.
    return std::fclose(file) == 0 && written;
}

}  // namespace

// The byte count is a single byte, so `data` may hold at most 255 bytes.
std::string HexRecord(uint16_t address, uint8_t type, const std::vector<uint8_t>& data, bool lowerCase) {
    std::string text = ":";
    unsigned sum = 0;
    const auto add = [&](uint8_t value) {
        AppendByte(&text, value, lowerCase);
        sum += value;
    };
    add(static_cast<uint8_t>(data.size()));
    add(static_cast<uint8_t>(address >> 8));
    add(static_cast<uint8_t>(address & 0xFF));
    add(type);
    for (uint8_t value : data) {
        add(value);
    }
    // The checksum brings the record's sum to 0 modulo 256: the end record 00 00 00 01 adds up to
    // 1 and gets FF. When the low byte of the sum is 0, the cast turns 100h into 00.
    AppendByte(&text, static_cast<uint8_t>(0x100 - (sum & 0xFF)), lowerCase);
    return text;
}

std::vector<uint8_t> FirmwareMarker() {
    std::vector<uint8_t> marker(firmware::kMarkerSize);
    for (size_t i = 0; i < marker.size(); ++i) {
        marker[i] = firmware::MarkerByte(i);
    }
    return marker;
}

std::vector<std::string> HexMarkerRecords(bool lowerCase) {
    const std::vector<uint8_t> marker = FirmwareMarker();
    const auto split = marker.begin() + firmware::kMarkerFirstPartSize;
    return {HexRecord(firmware::kMarkerFirstAddress, kDataRecordType, {marker.begin(), split}, lowerCase),
            HexRecord(firmware::kMarkerSecondAddress, kDataRecordType, {split, marker.end()}, lowerCase)};
}

std::string MakeHexFirmware(const HexFirmwareOptions& options) {
    const char* lineEnd = options.crlf ? "\r\n" : "\n";
    std::string text;
    const auto line = [&](const std::string& record) {
        text += record;
        text += lineEnd;
    };
    if (options.markers) {
        for (const std::string& record : HexMarkerRecords(options.lowerCase)) {
            line(record);
        }
    }
    // One generator serves the whole file, so each record continues the random sequence instead of
    // repeating the first.
    std::mt19937 random(options.seed);
    uint16_t address = options.firstAddress;
    for (size_t i = 0; i < options.dataRecords; ++i) {
        line(HexRecord(address, kDataRecordType, RandomBytes(random, options.bytesPerRecord),
                       options.lowerCase));
        // Addresses wrap at 64 KiB, for example FFF0h + 16 gives 0000h; no extended address
        // records are written.
        address = static_cast<uint16_t>(address + options.bytesPerRecord);
    }
    if (options.endRecord) {
        line(HexRecord(0x0000, kEndRecordType, {}, options.lowerCase));
    }
    return text;
}

std::vector<std::string> HexTokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            if (!token.empty()) {
                tokens.push_back(token);
                token.clear();
            }
        } else {
            token.push_back(c);
        }
    }
    // The last record may lack a line end.
    if (!token.empty()) {
        tokens.push_back(token);
    }
    return tokens;
}

std::string JoinedHexRecords(const std::string& text) {
    std::string joined;
    for (const std::string& token : HexTokens(text)) {
        joined += token;
    }
    return joined;
}

std::vector<uint8_t> BinaryRecord(const std::vector<uint8_t>& contents, uint8_t mask) {
    std::vector<uint8_t> record;
    record.reserve(contents.size() + 2);
    // The length counts itself and the check byte, so `contents` may hold at most 253 bytes.
    record.push_back(static_cast<uint8_t>(contents.size() + 2));
    record.insert(record.end(), contents.begin(), contents.end());
    unsigned sum = 0;
    for (uint8_t value : record) {
        sum += value;
    }
    // Contents 01 02 give length 04, sum 07 and check byte F9. The sum is taken before masking, so
    // it comes to 0 only once the mask is removed.
    record.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
    for (auto& value : record) {
        value = static_cast<uint8_t>(value ^ mask);
    }
    return record;
}

std::vector<uint8_t> MakeBinaryFirmware(const BinaryFirmwareOptions& options) {
    std::mt19937 random(options.seed);
    std::vector<uint8_t> image;
    // A length below 2 would wrap around in the unsigned subtraction; it yields empty contents and
    // thus a two-byte record.
    const size_t contents = options.recordLength < 2 ? 0 : options.recordLength - 2;
    for (size_t i = 0; i < options.records; ++i) {
        const std::vector<uint8_t> record = BinaryRecord(RandomBytes(random, contents), options.mask);
        image.insert(image.end(), record.begin(), record.end());
    }
    return image;
}

bool WriteFirmwareFile(const std::string& path, const std::string& bytes) {
    return WriteBytes(path, bytes.data(), bytes.size());
}

bool WriteFirmwareFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteBytes(path, bytes.data(), bytes.size());
}

}  // namespace nyq::sim
