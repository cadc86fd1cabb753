// Reads an Intel HEX file as the download sees it: a sequence of records separated by white space
// (blanks, tabs, line ends of any kind), one record at a time into a fixed buffer.
#pragma once

#include <cstddef>
#include <cstdio>

#include "firmware/hex_record.h"

namespace nyq::firmware {

enum class TokenResult {
    kToken,      // a token is in the buffer
    kEnd,        // no token is left
    kTooLong,    // a token longer than the buffer allows; reading stops there
    kReadError,  // the file could not be read
};

class HexTokenReader {
  public:
    HexTokenReader() = default;
    HexTokenReader(const HexTokenReader&) = delete;
    HexTokenReader& operator=(const HexTokenReader&) = delete;
    ~HexTokenReader() { Close(); }

    // Opens the file for reading as text; false if it cannot be opened.
    bool Open(const char* path);
    bool IsOpen() const { return file != nullptr; }
    // Back to the first token; false if the file cannot be rewound.
    bool Rewind();
    void Close();

    // Reads the next token into the buffer. Whatever the file holds, no more than
    // kMaxHexRecordLength characters are stored.
    TokenResult Next();
    const char* Token() const { return token; }
    size_t TokenLength() const { return tokenLength; }

  private:
    std::FILE* file = nullptr;
    char token[kMaxHexRecordLength + 1] = {};
    size_t tokenLength = 0;
};

}  // namespace nyq::firmware
