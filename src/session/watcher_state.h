// SPDX-License-Identifier: MIT
// What a session keeps of its card-event watcher besides the fields that describe the session (the
// callback, its value, the thread, the inside-the-data-callback mark): who the watcher thread is, the
// lock that serialises registration and its end, what the running watcher shares with a stop, and the
// watcher that a stop left to finish a callback alone, which the next watcher waits for. The watcher's
// code is session/notify.cpp, whose head says how a stop and that hand-off go.
//
// Who touches it: the thread that registers or stops (under `registrationLock`, which the watcher never
// takes, so that a stop may wait for the watcher), the watcher thread itself (its ids and the probe's
// flags, all atomic), and every thread that comes for the port (the probe's flags).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/guarded_mutex.h"
#include "platform/platform.h"
#include "platform/thread_annotations.h"

namespace nyq {

// What a watcher thread shares with the session that stops it.
struct WatcherControl {
    std::atomic<bool> stopRequested{false};
    // Held by the watcher while it runs a callback of either kind: a stop that cannot take it in time
    // leaves the thread alone.
    std::unique_ptr<platform::Mutex> readinessCallbackLock;
    // True while that callback is the data event's, in which the watcher holds the port lock.
    std::atomic<bool> inDataCallback{false};
};

struct WatcherState {
    // The id of the running watcher thread (0: none).
    std::atomic<uint64_t> threadId{0};
    // A watcher thread that a stop left in its callback; it clears the id when it ends.
    std::atomic<uint64_t> leftThreadId{0};
    // Serialises registration and its end; never taken by the watcher, so a stop may wait for it.
    platform::GuardedMutex registrationLock;
    // Shared with the running watcher: tells it to end, and lets a stop leave it a callback to finish alone.
    std::shared_ptr<WatcherControl> control NYQ_GUARDED_BY(registrationLock);
    // The control of the watcher last left alone, which the next watcher waits for.
    std::shared_ptr<WatcherControl> left NYQ_GUARDED_BY(registrationLock);
    // Threads on their way to the port lock, and whether the probe is waiting for a byte: a thread that
    // comes for the port ends such a wait.
    std::atomic<int> portWaiters{0};
    std::atomic<bool> probeReading{false};
};

}  // namespace nyq
