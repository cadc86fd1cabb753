// SPDX-License-Identifier: MIT
// How one read spends the Win32 communications timeouts, shared by every backend that has to emulate
// them (the POSIX backend over poll, the simulated devices over their own clock).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace nyq::platform {

class ReadTimer {
  public:
    static constexpr uint64_t kNoDeadline = UINT64_MAX;

    ReadTimer(const CommTimeouts& timeouts, uint32_t requested, uint64_t startMs);

    // True when the read is to return at once with the bytes already received (or already waiting,
    // for `received` 0 in the fully non-blocking form).
    bool ReturnsWithWhatIsThere(uint32_t received) const;

    // The moment at which the read gives up, once `received` bytes have come, the last of them at
    // `lastByteMs`; kNoDeadline when only the bytes asked for end it.
    uint64_t Deadline(uint32_t received, uint64_t lastByteMs) const;

  private:
    CommTimeouts timeouts;
    uint64_t totalDeadline;
    bool nonBlocking;
    bool returnOnFirstBytes;
};

}  // namespace nyq::platform
