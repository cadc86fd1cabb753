// SPDX-License-Identifier: MIT
// Transfers on a non-blocking descriptor that end as the Win32 communications timeouts end them,
// waiting in poll in between.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace nyq::platform {

// Milliseconds of a monotonic clock, the one the deadlines are counted in.
uint64_t MonotonicMs();

// Descriptors whose readiness ends a transfer's wait as its timeouts would (-1: none): one that another
// thread makes readable to end a single wait, and one that stays readable once the transfers are
// cancelled for good.
struct WakeFds {
    int interrupt = -1;
    int cancel = -1;
};

// Reads up to `length` bytes. The result is true when the read ended by its timeouts or by having
// all it asked for; a hang-up or an I/O error ends it too, as a success when bytes came before it
// (the next read then meets the failure) and as a failure when none did.
// The read also ends, as by its timeouts, once a descriptor of `wake` is readable.
// With `expectWait`, the caller knows that nothing is there yet (an answer to what it has just written):
// the read waits in poll before its first try instead of trying, finding nothing and waiting after all.
bool TimedRead(int fd, const CommTimeouts& timeouts, unsigned char* buffer, uint32_t length,
               uint32_t* transferred, WakeFds wake = {}, bool expectWait = false);

// Writes `length` bytes, ending after the write total timeout (multiplier times the length plus the
// constant; none when both are zero) with the bytes taken so far, or once `cancelFd` (-1: none) is
// readable. Failures end it as they end a read.
bool TimedWrite(int fd, const CommTimeouts& timeouts, const unsigned char* data, uint32_t length,
                uint32_t* transferred, int cancelFd = -1);

}  // namespace nyq::platform
