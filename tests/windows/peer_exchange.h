// SPDX-License-Identifier: MIT
// Round trips through the far end of the test port, which answers every byte with that byte
// exclusive-or 20h (tests/windows/pty_peer.cpp).
#pragma once

#include "library_exports.h"

namespace nyq::wintest {

// Writes `length` bytes (at most 512) and reads the answer back; true when it came whole and right.
bool ExchangeWithPeer(const LibraryExports& nyq, NYQHandle reader, const unsigned char* data, int length);

bool ExchangeText(const LibraryExports& nyq, NYQHandle reader, const char* text);

}  // namespace nyq::wintest
