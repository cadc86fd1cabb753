// SPDX-License-Identifier: MIT
// Elapsed time on the system's tick counter, for the lower bounds of the library's fixed waits.
#pragma once

#include <cstdint>

#include "platform/win32/win32_api.h"

namespace nyq::wintest {

class Stopwatch {
  public:
    Stopwatch() : start(platform::win32::GetTickCount()) {}
    // The 32-bit counter of every Windows; its wrap drops out of the difference.
    uint64_t ElapsedMs() const { return static_cast<uint32_t>(platform::win32::GetTickCount() - start); }

  private:
    uint32_t start;
};

// Lower bounds of the library's fixed waits, each less a margin for the tick counter's coarse steps: a
// call that took less skipped its wait.
constexpr uint64_t kSettleMinimumMs = 1400;  // 1500 ms after an open and before a close
constexpr uint64_t kResetMinimumMs = 1450;   // a reset: 50 ms with RTS low, then 1500 ms after raising it

}  // namespace nyq::wintest
