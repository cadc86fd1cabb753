// SPDX-License-Identifier: MIT
#include "platform/posix/posix_timed_transfer.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>

#include "platform/read_timer.h"

namespace nyq::platform {
namespace {

// The poll timeout that reaches `deadline`; -1 waits without a limit.
int PollTimeoutUntil(uint64_t deadline, uint64_t now) {
    if (deadline == ReadTimer::kNoDeadline) {
        return -1;
    }
    const uint64_t left = deadline > now ? deadline - now : 0;
    return left > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(left);
}

enum class WaitResult { kReady, kTimedOut, kFailed };

// Waits for `events` on the descriptor up to `deadline`, or until a descriptor of `wake` is readable,
// which ends the wait as the deadline would. A hang-up or an error with nothing left to transfer
// counts as failed; with input still queued the input comes first.
WaitResult WaitFor(int fd, short events, uint64_t deadline, WakeFds wake) {
    for (;;) {
        // A negative descriptor is one that poll leaves out.
        pollfd entries[3] = {{fd, events, 0}, {wake.interrupt, POLLIN, 0}, {wake.cancel, POLLIN, 0}};
        const int ready = poll(entries, 3, PollTimeoutUntil(deadline, MonotonicMs()));
        const pollfd& entry = entries[0];
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return WaitResult::kFailed;
        }
        if (ready == 0) {
            if (MonotonicMs() < deadline) {
                continue;
            }
            return WaitResult::kTimedOut;
        }
        if (entry.revents == 0) {
            return WaitResult::kTimedOut;  // woken
        }
        return (entry.revents & events) != 0 ? WaitResult::kReady : WaitResult::kFailed;
    }
}

// A write has one deadline for the whole call and never returns early.
class WriteTimer {
  public:
    WriteTimer(const CommTimeouts& timeouts, uint32_t length, uint64_t startMs) {
        if (timeouts.writeTotalTimeoutMultiplier != 0 || timeouts.writeTotalTimeoutConstant != 0) {
            deadline = startMs + static_cast<uint64_t>(timeouts.writeTotalTimeoutMultiplier) * length +
                       timeouts.writeTotalTimeoutConstant;
        }
    }
    bool ReturnsWithWhatIsThere(uint32_t /*moved*/) const { return false; }
    uint64_t Deadline(uint32_t /*moved*/, uint64_t /*lastMoveMs*/) const { return deadline; }

  private:
    uint64_t deadline = ReadTimer::kNoDeadline;
};

// Calls `step(offset, count)` (one read or write of the bytes from `offset` on) until all `length`
// bytes have moved, the timer ends the transfer, or the descriptor fails.
// With `waitFirst` (and a timer that lets it wait), the first step comes after a wait in poll.
template <typename Timer, typename Step>
bool Transfer(int fd, short events, uint32_t length, const Timer& timer, Step step, uint32_t* transferred,
              WakeFds wake, bool waitFirst) {
    uint32_t moved = 0;
    uint64_t lastMoveMs = 0;
    if (waitFirst && !timer.ReturnsWithWhatIsThere(0)) {
        const WaitResult wait = WaitFor(fd, events, timer.Deadline(0, 0), wake);
        if (wait == WaitResult::kTimedOut) {
            return true;
        }
        if (wait == WaitResult::kFailed) {
            return false;
        }
    }
    for (;;) {
        const ssize_t count = step(moved, length - moved);
        if (count > 0) {
            moved += static_cast<uint32_t>(count);
            lastMoveMs = MonotonicMs();
            *transferred = moved;
            if (moved == length) {
                return true;
            }
            continue;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A non-blocking tty says EAGAIN while it has nothing to give or no room; a read of 0 bytes
        // is a hang-up.
        if (count == 0 || errno != EAGAIN) {
            return moved > 0;
        }
        if (timer.ReturnsWithWhatIsThere(moved)) {
            return true;
        }
        const WaitResult wait = WaitFor(fd, events, timer.Deadline(moved, lastMoveMs), wake);
        if (wait == WaitResult::kTimedOut) {
            return true;
        }
        if (wait == WaitResult::kFailed) {
            return moved > 0;
        }
    }
}

}  // namespace

uint64_t MonotonicMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool TimedRead(int fd, const CommTimeouts& timeouts, unsigned char* buffer, uint32_t length,
               uint32_t* transferred, WakeFds wake, bool expectWait) {
    *transferred = 0;
    if (length == 0) {
        return true;
    }
    const ReadTimer timer(timeouts, length, MonotonicMs());
    const auto step = [fd, buffer](uint32_t offset, uint32_t count) {
        return read(fd, buffer + offset, count);
    };
    return Transfer(fd, POLLIN, length, timer, step, transferred, wake, expectWait);
}

bool TimedWrite(int fd, const CommTimeouts& timeouts, const unsigned char* data, uint32_t length,
                uint32_t* transferred, int cancelFd) {
    *transferred = 0;
    if (length == 0) {
        return true;
    }
    const WriteTimer timer(timeouts, length, MonotonicMs());
    const auto step = [fd, data](uint32_t offset, uint32_t count) { return write(fd, data + offset, count); };
    WakeFds wake;
    wake.cancel = cancelFd;
    return Transfer(fd, POLLOUT, length, timer, step, transferred, wake, false);
}

}  // namespace nyq::platform
