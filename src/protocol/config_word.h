// SPDX-License-Identifier: MIT
// The reader's 128-byte configuration word over RS232, read and written in one exchange each.
#pragma once

#include <cstdint>

#include "protocol/reader_link.h"

namespace nyq::protocol {

// Reads the word into `word` (128 bytes), which is written only on success.
bool ReadConfigWord(ReaderLink& link, uint8_t* word);

// Stores the 128 bytes of `word` in the reader. Any well-formed status answer counts as success: the
// reader's verdict is not the library's to judge.
bool WriteConfigWord(ReaderLink& link, const uint8_t* word);

}  // namespace nyq::protocol
