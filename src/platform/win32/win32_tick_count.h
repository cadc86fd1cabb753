// SPDX-License-Identifier: MIT
// The system's millisecond tick count in 64 bits on every Windows the library runs on: GetTickCount64
// where kernel32 has it (Vista on), found at run time so that the DLLs load without it; elsewhere
// GetTickCount extended past its wrap (platform/tick_extension.h).
#pragma once

#include <cstdint>

namespace nyq::platform::win32 {

// Any thread; never goes back.
uint64_t TickCount64();

// Tests: true makes TickCount64 use the 32-bit counter, as on a system without GetTickCount64.
void UseTickCountFallback(bool fallback);

}  // namespace nyq::platform::win32
