#include "firmware/hex_token_reader.h"

namespace nyq::firmware {
namespace {

// White space as the C locale knows it; a record never contains any.
bool IsSeparator(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool HexTokenReader::Open(const char* path) {
    Close();
    if (path == nullptr) {
        return false;
    }
    file = std::fopen(path, "r");
    return file != nullptr;
}

bool HexTokenReader::Rewind() {
    if (file == nullptr) {
        return false;
    }
    // Unlike rewind(), fseek reports whether the stream could go back.
    return std::fseek(file, 0, SEEK_SET) == 0;
}

void HexTokenReader::Close() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    tokenLength = 0;
    token[0] = '\0';
}

TokenResult HexTokenReader::Next() {
    tokenLength = 0;
    token[0] = '\0';
    if (file == nullptr) {
        return TokenResult::kReadError;
    }
    int c = std::getc(file);
    while (c != EOF && IsSeparator(c)) {
        c = std::getc(file);
    }
    while (c != EOF && !IsSeparator(c)) {
        if (tokenLength == kMaxHexRecordLength) {
            // No record is this long: the file is refused, so the rest of the token (which may never
            // end, as on a device that yields bytes for ever) is not read.
            token[tokenLength] = '\0';
            return TokenResult::kTooLong;
        }
        token[tokenLength++] = static_cast<char>(c);
        c = std::getc(file);
    }
    token[tokenLength] = '\0';
    if (std::ferror(file) != 0) {
        return TokenResult::kReadError;
    }
    return tokenLength == 0 ? TokenResult::kEnd : TokenResult::kToken;
}

}  // namespace nyq::firmware
