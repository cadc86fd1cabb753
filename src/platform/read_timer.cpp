// SPDX-License-Identifier: MIT
#include "platform/read_timer.h"

#include <algorithm>

namespace nyq::platform {

ReadTimer::ReadTimer(const CommTimeouts& timeouts, uint32_t requested, uint64_t startMs)
    : timeouts(timeouts), totalDeadline(kNoDeadline), nonBlocking(false), returnOnFirstBytes(false) {
    const bool intervalIsMax = timeouts.readIntervalTimeout == kMaxTimeout;
    if (intervalIsMax && timeouts.readTotalTimeoutMultiplier == 0 && timeouts.readTotalTimeoutConstant == 0) {
        nonBlocking = true;
        return;
    }
    if (intervalIsMax && timeouts.readTotalTimeoutMultiplier == kMaxTimeout &&
        timeouts.readTotalTimeoutConstant != 0 && timeouts.readTotalTimeoutConstant != kMaxTimeout) {
        // Wait up to the constant for the first byte, then return with whatever has come.
        returnOnFirstBytes = true;
        totalDeadline = startMs + timeouts.readTotalTimeoutConstant;
        return;
    }
    if (timeouts.readTotalTimeoutMultiplier != 0 || timeouts.readTotalTimeoutConstant != 0) {
        totalDeadline = startMs + static_cast<uint64_t>(timeouts.readTotalTimeoutMultiplier) * requested +
                        timeouts.readTotalTimeoutConstant;
    }
}

bool ReadTimer::ReturnsWithWhatIsThere(uint32_t received) const {
    return nonBlocking || (returnOnFirstBytes && received > 0);
}

uint64_t ReadTimer::Deadline(uint32_t received, uint64_t lastByteMs) const {
    uint64_t deadline = totalDeadline;
    const uint32_t interval = timeouts.readIntervalTimeout;
    if (!returnOnFirstBytes && received > 0 && interval != 0 && interval != kMaxTimeout) {
        deadline = std::min(deadline, lastByteMs + interval);
    }
    return deadline;
}

}  // namespace nyq::platform
