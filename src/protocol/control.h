// SPDX-License-Identifier: MIT
// NYQControl behind a seam: the numbered commands of the reader on an open link.
#pragma once

#include <cstdint>

#include "protocol/reader_link.h"

namespace nyq::protocol {

// Runs command `code` with the host's `input` and `output` (either may be null where the command
// allows it). True on success; on failure the session's error code tells why. The firmware download
// (code 17) is the caller's to run, in WithCommandLock (src/firmware/ lies above this folder); here it
// is a command without a frame, refused with NYQ_ERR_BAD_PARAM.
bool RunControl(ReaderLink& link, uint32_t code, const uint8_t* input, uint8_t* output);

}  // namespace nyq::protocol
