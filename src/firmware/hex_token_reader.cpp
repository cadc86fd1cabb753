// SPDX-License-Identifier: MIT
#include "firmware/hex_token_reader.h"

#include "firmware/firmware_build_settings.h"

namespace nyq::firmware {
namespace {

// White space as the C locale knows it; a record never contains any.
bool IsSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool HexTokenReader::Open(const char* path) {
    Close();
    file = platform::ReadRegularFile(path, kMaxFirmwareFileSize, platform::FileMode::kText);
    return IsOpen();
}

bool HexTokenReader::Rewind() {
    position = 0;
    lineAtPosition = 1;
    token = "";
    tokenLength = 0;
    line = 1;
    return IsOpen();
}

void HexTokenReader::Close() {
    file = platform::FileContents{};
    Rewind();
}

TokenResult HexTokenReader::Next() {
    token = "";
    tokenLength = 0;
    if (!IsOpen()) {
        return TokenResult::kReadError;
    }
    const auto* text = reinterpret_cast<const char*>(file.data.get());
    while (position < file.size && IsSeparator(text[position])) {
        if (text[position] == '\n') {
            ++lineAtPosition;
        }
        ++position;
    }
    line = lineAtPosition;
    const size_t start = position;
    while (position < file.size && !IsSeparator(text[position])) {
        if (position - start == kMaxHexRecordLength) {
            // No record is this long: the file is refused, and the rest of the token is not looked at.
            token = text + start;
            tokenLength = kMaxHexRecordLength;
            return TokenResult::kTooLong;
        }
        ++position;
    }
    token = text + start;
    tokenLength = position - start;
    return tokenLength == 0 ? TokenResult::kEnd : TokenResult::kToken;
}

}  // namespace nyq::firmware
