// SPDX-License-Identifier: MIT
// A platform mutex held by value, as a lock that the thread-safety analysis knows: the fields it guards
// say so (NYQ_GUARDED_BY), and every function that takes or gives it back says so too. Owned by one
// object (a session, a serial port object), created once before any other thread can reach it and
// destroyed with it; Lock and Unlock may come from any thread, as the platform mutex allows: owned by
// the thread that took it and re-entrant for that thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"
#include "platform/thread_annotations.h"

namespace nyq::platform {

class NYQ_CAPABILITY("mutex") GuardedMutex {
  public:
    GuardedMutex() = default;
    GuardedMutex(const GuardedMutex&) = delete;
    GuardedMutex& operator=(const GuardedMutex&) = delete;

    // False when the platform has no mutex to give; a mutex that was never created is never held.
    bool Create(Platform& platform) {
        mutex = platform.NewMutex();
        return mutex != nullptr;
    }
    bool Exists() const { return mutex != nullptr; }
    void Destroy() { mutex.reset(); }

    // Waits up to `timeoutMs` (kWaitForever: without a limit; 0: not at all); true if now held.
    bool Lock(uint32_t timeoutMs) NYQ_TRY_ACQUIRE(true) { return mutex != nullptr && mutex->Lock(timeoutMs); }
    void Unlock() NYQ_RELEASE() { mutex->Unlock(); }

  private:
    std::unique_ptr<Mutex> mutex;
};

}  // namespace nyq::platform
