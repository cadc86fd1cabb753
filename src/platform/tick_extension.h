// SPDX-License-Identifier: MIT
// A 64-bit millisecond count made from a 32-bit tick counter that wraps about every 49.7 days, for
// systems whose only tick counter is 32 bits wide (Windows before Vista has GetTickCount alone). Safe
// from any thread; the caller reads the counter often enough that it never wraps twice between two
// reads (any caller that reads it at least once in 24 days).
#pragma once

#include <atomic>
#include <cstdint>

namespace nyq::platform {

class TickExtension {
  public:
    // The 64-bit count for the 32-bit reading `ticks`, taken now: the first reading as it stands, then
    // never below the last result, one wrap further on when `ticks` has come round past zero since then. A
    // reading that another thread took a moment earlier and hands in late is not taken for a wrap: it gives
    // the last result.
    uint64_t Extend(uint32_t ticks) noexcept;

  private:
    std::atomic<uint64_t> last{0};
};

}  // namespace nyq::platform
