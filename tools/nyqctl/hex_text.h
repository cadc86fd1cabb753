// SPDX-License-Identifier: MIT
// Bytes as the user types and reads them: hexadecimal pairs, with spaces, colons or nothing between.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nyq::tool {

// "02 11 00 00", "02:11", "021100" and "0x02 0x11" all read; nothing for odd digits or other characters.
std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string& text);
// "02 11 00 00 13"; with another separator "0211000013" (the form of the JSON results).
std::string FormatHexBytes(const uint8_t* data, size_t length, const char* separator = " ");
inline std::string HexDigits(const uint8_t* data, size_t length) {
    return FormatHexBytes(data, length, "");
}
inline std::string FormatHexBytes(const std::vector<uint8_t>& bytes) {
    return FormatHexBytes(bytes.data(), bytes.size());
}

}  // namespace nyq::tool
