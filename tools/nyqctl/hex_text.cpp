// SPDX-License-Identifier: MIT
#include "hex_text.h"

#include "firmware/hex_record.h"

namespace nyq::tool {
namespace {

bool IsSeparator(char c) {
    return c == ' ' || c == ':' || c == ',' || c == '\t';
}

}  // namespace

std::optional<std::vector<uint8_t>> ParseHexBytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            i += 2;
        }
        if (i + 1 >= text.size()) {
            return std::nullopt;
        }
        const int high = firmware::HexDigitValue(text[i]);
        const int low = firmware::HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
    }
    return bytes;
}

std::string FormatHexBytes(const uint8_t* data, size_t length, const char* separator) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        if (i != 0) {
            text += separator;
        }
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}

}  // namespace nyq::tool
