// SPDX-License-Identifier: MIT
// Which commands are inside one PS/2 channel, and whether the channel is closing. NYQControlPS2 runs
// its command between Enter and Leave; NYQClosePS2 marks the channel closing, and the commands inside
// then end at their next port access or pause (CNYQPS2 asks Closing there) while the close waits for
// the last of them to leave. Only then are the hook removed and TVicHW32 closed, so that no thread is
// inside TVicHW32.dll, nor uses its handle, when it goes.
//
// A close asked from inside a command of the channel, on that command's own thread (from the host's
// progress callback), cannot wait for that command: it only marks the channel closing, and the last
// command out closes and destroys the channel (Leave then says so).
//
// All of it is one atomic word (the count of commands inside, the closing and the deferred marks) and
// the thread of the latest command: a command that enters while a close begins either is counted
// before the close looks, or sees the close. The gate takes no lock and never waits itself.
#pragma once

#include <atomic>
#include <cstdint>

namespace nyq::ps2 {

class CommandGate {
  public:
    // NYQControlPS2, on the host's thread `thread`, before its command touches the channel; every Enter
    // is followed by one Leave on the same thread. False when the channel is closing: the command must
    // then not run.
    bool Enter(uint64_t thread) noexcept;
    // After the command (or after a refused Enter). True when a close was asked from inside a command
    // and this was the last command out: the caller then closes and destroys the channel. Otherwise the
    // gate may be gone as soon as Leave has counted the command out, so nothing of it is used after.
    bool Leave() noexcept;

    // Any thread: whether a close has begun.
    bool Closing() const noexcept { return (state.load() & kClosing) != 0; }
    // The close, on the host's thread `thread`: marks the channel closing. False when `thread` is itself
    // inside a command on the channel: the close is then left to the last command out (see Leave).
    bool BeginClose(uint64_t thread) noexcept;
    // True when no command is inside.
    bool Empty() const noexcept { return (state.load() & kCountMask) == 0; }
    // A channel opened again after a close starts with no close pending.
    void Reopen() noexcept { state.fetch_and(kCountMask); }

  private:
    static constexpr uint32_t kClosing = 0x80000000u;
    static constexpr uint32_t kDeferred = 0x40000000u;
    static constexpr uint32_t kCountMask = 0x3FFFFFFFu;

    std::atomic<uint32_t> state{0};
    // The thread of the command that entered last; 0 when none has.
    std::atomic<uint64_t> commandThread{0};
};

}  // namespace nyq::ps2
