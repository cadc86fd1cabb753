// SPDX-License-Identifier: MIT
// A clock whose time moves only when someone waits on it: sleeps and timeouts cost no real time, so
// tests of the fixed waits run at once and still see every millisecond of them.
//
// Several threads share one virtual time, and they do not all wait alike:
//
// - The thread that created the clock drives it (so does any thread after DriveFromThisThread()).
//   Its sleeps move time forward at once, as do AdvanceToUs and AdvanceMs from any thread; the
//   simulated serial lines move it to the end of a read's timeout or to the next byte's arrival.
// - Every other thread is paced: its SleepMs blocks until time has reached the sleep's end. A
//   background thread such as the card-event watcher therefore never spins through its cycles and
//   never runs ahead of a test that is busy on its own thread.
// - So that a paced thread never waits for ever on a test that is itself waiting (for a callback, or
//   for that very thread to end), time moves on by itself when it has stood still for a short real
//   grace (kIdleGraceUs, or SetIdleGraceUs): the paced sleeper with the earliest end then moves time
//   to that end. Paced sleeps thus end in the order of their ends, each at most one grace late.
//
// A test that wants a background thread to live through some virtual time waits for it with
// WaitForUs, which blocks in real time (with a limit) while the paced sleepers move the clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>

#include "platform/platform.h"

namespace nyq::sim {

class VirtualClock final : public platform::Clock {
  public:
    // Real time that virtual time must stand still before a paced sleeper moves it.
    static constexpr uint32_t kIdleGraceUs = 1000;

    VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;

    uint64_t NowMs() override { return NowUs() / 1000; }
    void SleepMs(uint32_t ms) override;

    uint64_t NowUs() const { return nowUs.load(); }
    // Moves time forward to `us`; never back.
    void AdvanceToUs(uint64_t us);
    void AdvanceMs(uint32_t ms) { AdvanceToUs(NowUs() + static_cast<uint64_t>(ms) * 1000); }

    // The calling thread's sleeps move time forward at once from now on. Drivers are known by their
    // thread id, which the system may hand to a later thread once this one has ended: a thread that
    // drives should live as long as the clock is in use, or a later thread (a watcher) could drive.
    void DriveFromThisThread();
    // Changes the grace of kIdleGraceUs, for a test that has to see a paced sleep wait.
    void SetIdleGraceUs(uint32_t us) { idleGraceUs.store(us); }

    // Blocks, without moving time itself, until time has reached `us` or `realLimitMs` of real time have
    // passed; true if time got there.
    bool WaitForUs(uint64_t us, uint32_t realLimitMs);
    // Paced sleeps begun so far, and those blocked at this moment.
    uint64_t PacedSleeps() const;
    size_t PacedSleepers() const;

  private:
    bool Drives() const;
    void SleepPaced(uint64_t durationUs);
    // Moves time to `us` if that is later; with `mutex` held.
    void MoveToLocked(uint64_t us);

    // Starts away from zero so that "no time yet" is never mistaken for a moment.
    std::atomic<uint64_t> nowUs{1000000};
    std::atomic<uint32_t> idleGraceUs{kIdleGraceUs};
    mutable std::mutex mutex;
    std::condition_variable moved;
    std::set<std::thread::id> drivers;
    // The ends of the paced sleeps in progress.
    std::multiset<uint64_t> sleepEnds;
    uint64_t pacedSleeps = 0;
};

}  // namespace nyq::sim
