// SPDX-License-Identifier: MIT
// The card-event watcher of one session: a thread that, in cycles of about 200 ms, probes the port for a
// byte that the reader sends on its own and follows the reader's readiness, and calls the host back on
// both; its start, its stop, and the hand-off of a watcher that a stop left in its callback.
//
// Who calls it: the session, on a host thread, for a start and a stop (CNYQ::StartNotify, StopNotify and
// Close) once its own refusals are passed; any thread of the session, to ask whether it is a watcher
// thread; and every thread on its way to the port lock, so that a probe waiting for the reader's byte
// gives the port up at once (AnnouncePortWaiter). The cycle (NotifyLoop) runs on the watcher thread.
//
// Locks and waits: Start and Stop take the registration lock, which the watcher never takes, and hold
// no lock of the session, so a callback that is running may still call into the session and come back.
// Start never waits for the watcher. Stop waits for the thread's current step to end: at most
// kStopCallbackWaitMs for a callback that runs, then it leaves the thread to finish it alone. The watcher
// takes the port lock (up to 50 ms, for a probe and for the readiness test) and never the command lock.
// Every other operation is a few atomic steps and never blocks.
//
// What it uses of the session: the callback and the host's value, the inside-the-data-callback mark, the
// probe gate, the port and its look-ahead byte under the port lock, the quick readiness test, and one
// reference, which the thread holds from its start to its end. The head of session/watcher.cpp says how a
// stop and the hand-off go.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "NYQLib.h"
#include "platform/guarded_mutex.h"
#include "platform/platform.h"
#include "platform/thread_annotations.h"

namespace nyq {

class CNYQ;

// How long a stop waits for a host callback that is running, in milliseconds.
constexpr uint32_t kStopCallbackWaitMs = 500;

// What a watcher thread shares with the session that stops it.
struct WatcherControl {
    std::atomic<bool> stopRequested{false};
    // Held by the watcher while it runs a callback of either kind: a stop that cannot take it in time
    // leaves the thread alone.
    std::unique_ptr<platform::Mutex> readinessCallbackLock;
    // True while that callback is the data event's, in which the watcher holds the port lock.
    std::atomic<bool> inDataCallback{false};
};

class Watcher {
  public:
    Watcher(CNYQ& session, platform::Platform& platform) : session(session), platform(platform) {}
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // The registration lock, made with the session's other locks at open.
    bool CreateLock() { return registrationLock.Create(platform); }
    void DestroyLock() { registrationLock.Destroy(); }

    // Stores the callback and the host's value and starts the thread; false when a callback is
    // registered already, the session is closing, or the thread cannot be started.
    bool Start(CardEventCallback cardCallback, NYQParam param);
    // Ends the watcher and returns once it is gone, or once it has been left to finish a callback
    // alone: no further callback follows, and it holds no lock of the session. Nothing to do when no
    // watcher runs. True when it left the watcher in a data-event callback, which keeps the port lock
    // until the host's code returns. Never on a watcher thread: it would wait for its own end.
    bool Stop();

    // True on the watcher thread, inside either callback, and on a watcher thread that a stop left to
    // finish its callback alone, until that thread ends.
    bool IsWatcherThread();

    // A thread on its way to the port lock says so before it waits and again once the wait is over: a
    // probe that waits for the reader's byte ends at once, and none starts meanwhile.
    void AnnouncePortWaiter();
    void WithdrawPortWaiter() { portWaiters.fetch_sub(1); }

  private:
    static void ThreadEntry(void* start);
    // Waits for the watcher that a stop left in its readiness callback to return from it, so that two
    // callbacks of the session never run at once; false when this watcher is stopped meanwhile.
    bool AwaitLeftWatcher(WatcherControl& control, const WatcherControl* left);
    // Called on a watcher thread that is ending: it no longer counts as a callback thread.
    void ForgetLeftWatcher();
    // The cycle, until a stop: probe, half a cycle's sleep, readiness test, half a cycle's sleep.
    void NotifyLoop(WatcherControl& control);
    // One look at the port for a byte the reader sent on its own, and the data event it may raise.
    void ProbeForReaderByte(WatcherControl& control);
    // With the port lock held: reads at most one byte with the probe's short timeouts, and puts the
    // host's timeouts back; true when a byte came.
    bool ReadOneByte(uint8_t* byte);
    // Calls the host's callback unless the watcher is being stopped or the session is closing; false
    // once it is, and false after a callback that a stop has stopped waiting for.
    bool NotifyHost(WatcherControl& control, int event);
    // Sleeps `ms` in short steps so that a stop is seen soon; false once the watcher is being stopped.
    bool PauseWatcher(WatcherControl& control, uint32_t ms);

    CNYQ& session;
    platform::Platform& platform;
    // Serialises registration and its end; never taken by the watcher, so a stop may wait for it.
    platform::GuardedMutex registrationLock;
    // The watcher thread.
    std::unique_ptr<platform::Thread> notifyThread NYQ_GUARDED_BY(registrationLock);
    // The id of the running watcher thread (0: none).
    std::atomic<uint64_t> threadId{0};
    // A watcher thread that a stop left in its callback; it clears the id when it ends.
    std::atomic<uint64_t> leftThreadId{0};
    // Shared with the running watcher: tells it to end, and lets a stop leave it a callback to finish alone.
    std::shared_ptr<WatcherControl> runningControl NYQ_GUARDED_BY(registrationLock);
    // The control of the watcher last left alone, which the next watcher waits for.
    std::shared_ptr<WatcherControl> leftControl NYQ_GUARDED_BY(registrationLock);
    // Threads on their way to the port lock, and whether the probe is waiting for a byte: a thread that
    // comes for the port ends such a wait.
    std::atomic<int> portWaiters{0};
    std::atomic<bool> probeReading{false};
};

}  // namespace nyq
