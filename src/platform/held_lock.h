// SPDX-License-Identifier: MIT
// A platform mutex held for the rest of a scope, taken with a time limit.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace nyq::platform {

class HeldLock {
  public:
    // A null mutex is never held.
    HeldLock(Mutex* mutex, uint32_t timeoutMs)
        : mutex(mutex), held(mutex != nullptr && mutex->Lock(timeoutMs)) {}
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() {
        if (held) {
            mutex->Unlock();
        }
    }
    bool Held() const { return held; }

  private:
    Mutex* mutex;
    bool held;
};

}  // namespace nyq::platform
