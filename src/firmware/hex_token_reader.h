// SPDX-License-Identifier: MIT
// Reads an Intel HEX file as the download sees it: a sequence of records separated by white space
// (blanks, tabs, line ends of any kind). The file is read once, whole, into memory, and both passes of
// a download take their records from that copy: what is sent is exactly what was tested, byte for
// byte, whatever happens to the file on disk in between.
#pragma once

#include <cstddef>

#include "firmware/hex_record.h"
#include "platform/regular_file.h"

namespace nyq::firmware {

enum class TokenResult {
    kToken,      // a token is in the buffer
    kEnd,        // no token is left
    kTooLong,    // a token longer than any record may be; reading stops there
    kReadError,  // no file is open
};

class HexTokenReader {
  public:
    HexTokenReader() = default;
    HexTokenReader(const HexTokenReader&) = delete;
    HexTokenReader& operator=(const HexTokenReader&) = delete;

    // Reads the regular file at `path` whole, as text, if it is no larger than the build's limit on
    // firmware files; false otherwise, and File() says why.
    bool Open(const char* path);
    bool IsOpen() const { return file.status == platform::FileReadStatus::kRead; }
    // Back to the first token.
    bool Rewind();
    void Close();
    const platform::FileContents& File() const { return file; }

    // Finds the next token. At most kMaxHexRecordLength characters of it are handed out.
    TokenResult Next();
    // The token's characters in the file's copy, valid until Close (not terminated).
    const char* Token() const { return token; }
    size_t TokenLength() const { return tokenLength; }
    // The line (from 1) on which the token stands, counting line feeds before it.
    size_t Line() const { return line; }

  private:
    platform::FileContents file;
    size_t position = 0;
    size_t lineAtPosition = 1;
    const char* token = "";
    size_t tokenLength = 0;
    size_t line = 1;
};

}  // namespace nyq::firmware
