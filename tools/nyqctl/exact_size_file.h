// SPDX-License-Identifier: MIT
// A small binary file of one exact size (the configuration word), read by the tools as the library reads
// its firmware files: a regular file only, opened without waiting, and one above the size refused from
// its size, so that a FIFO, a device or a huge file costs nothing and never hangs the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/regular_file.h"

namespace nyq::tool {

// Why a file was not read, as a phrase that follows "it": "does not exist", "is not a regular file".
const char* UnreadReason(platform::FileReadStatus status);

enum class ExactSizeRead {
    kRead,        // `bytes` holds exactly the size asked for
    kUnreadable,  // missing, no regular file, cannot be opened or read: `problem` says which
    kWrongSize,   // a regular file of another size: `problem` gives both sizes
};

// Reads the file at `path` if it holds exactly `size` bytes. `problem` is a phrase that follows the
// path ("holds 12 bytes, not 128", "is not a regular file").
ExactSizeRead ReadExactSizeFile(const std::string& path, size_t size, std::vector<uint8_t>* bytes,
                                std::string* problem);

}  // namespace nyq::tool
