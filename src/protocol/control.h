// SPDX-License-Identifier: MIT
// NYQControl behind a seam: the numbered commands of the reader on an open session.
#pragma once

#include <cstdint>

#include "session/nyq_session.h"

namespace nyq::protocol {

// Runs command `code` with the host's `input` and `output` (either may be null where the command
// allows it). True on success; on failure the session's error code tells why.
bool RunControl(CNYQ& session, uint32_t code, const uint8_t* input, uint8_t* output);

}  // namespace nyq::protocol
