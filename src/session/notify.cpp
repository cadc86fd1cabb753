// SPDX-License-Identifier: MIT
// The card-event watcher: a thread per registered session that looks for a frame the reader starts on
// its own and follows the reader's readiness, and calls the host back on both.
//
// The watcher is ended cooperatively: a stop sets a flag, which the watcher checks before every
// callback and between the short steps of its sleeps, and then waits for the thread to return. The
// stopping thread holds none of the session's locks meanwhile, so a callback that is running may still
// call into the session and come back; and the watcher never takes the lock that serialises start and
// stop, so the wait always ends once the watcher's current step has.
//
// A callback is the one step that may not end: the host's code may wait there for the very thread that
// is stopping the watcher. The stop waits for it only a short while (kCallbackWaitMs) and then leaves
// the thread to finish the callback alone. The thread holds a reference of the session, so the session
// outlives it even when a close has given up the host's reference meanwhile; in a data-event callback it
// also keeps the port lock until it returns, and a close then closes the port without that lock (the
// serial port object stays safe to close under a transfer). Until it ends, the thread still counts as a
// callback thread of the session, and a watcher registered after the stop makes no callback before it
// has returned. The platform's threads keep the library's code loaded until they have left it.
#include <memory>
#include <new>

#include "protocol/frame.h"
#include "session/nyq_session.h"
#include "session/port_use.h"
#include "session/reader_open.h"

namespace nyq {
namespace {

// Half a cycle: the watcher sleeps this long after its probe and again after its readiness test.
constexpr uint32_t kHalfCycleMs = 100;
// Step of those sleeps: how soon a stop is seen while the watcher sleeps.
constexpr uint32_t kStopCheckMs = 20;

// Timeouts of a probe, so that it waits at most 600 ms for a byte.
constexpr int kProbeReceiveTimeout = 200;
constexpr int kProbeReceiveTotalTimeout = 400;

// No reading of the readiness yet: every real value differs, so the first cycle always reports.
constexpr int kNoReadinessReported = -1;

// How long a stop waits for a callback that is running before it leaves the thread to finish it alone.
constexpr uint32_t kCallbackWaitMs = kStopCallbackWaitMs;

// What the watcher thread receives at its start, with a reference of the session.
struct WatcherStart {
    CNYQ* session;
    std::shared_ptr<WatcherControl> control;
    // The watcher that a stop left in its readiness callback, or null.
    std::shared_ptr<WatcherControl> left;
};

}  // namespace

bool CNYQ::StartNotify(CardEventCallback cardCallback, NYQParam param) {
    if (cardCallback == nullptr || IsClosing() || !comSession.IsOpen() ||
        !watcher.registrationLock.Exists()) {
        return false;
    }
    // A watcher's callback that registers would wait below for the lock that a stop of its own watcher
    // holds; and a progress report may not stop the watcher, so it may not start one either.
    if (IsInsideHostCallback()) {
        return false;
    }
    if (!watcher.registrationLock.Lock(platform::kWaitForever)) {
        return false;
    }
    bool started = false;
    if (callback.load() == nullptr && !IsClosing()) {
        std::unique_ptr<WatcherStart> start(new (std::nothrow) WatcherStart{this, nullptr, watcher.left});
        std::shared_ptr<WatcherControl> control;
        try {
            control = std::make_shared<WatcherControl>();
            control->readinessCallbackLock = platform.NewMutex();
        } catch (const std::bad_alloc&) {
            control.reset();
        }
        if (start && control && control->readinessCallbackLock) {
            // Everything the watcher reads is in place before it runs: the platform starts threads at once.
            start->control = control;
            watcher.control = control;
            callbackParam = param;
            callback = cardCallback;
            probeGate.StartListening();
            AddReference();  // the watcher's, dropped when its thread ends
            notifyThread = platform.StartThread(&CNYQ::NotifyThreadEntry, start.get());
            started = notifyThread != nullptr;
            if (started) {
                (void)start.release();  // the thread owns it now
                watcher.left.reset();   // the new watcher waits for it
            } else {
                callback = nullptr;
                probeGate.StopListening();
                watcher.control.reset();
                (void)DropReference();  // never the last: the caller holds one
            }
        }
    }
    watcher.registrationLock.Unlock();
    return started;
}

void CNYQ::StopNotify() {
    // On the watcher thread the stop would wait for its own end, and inside a progress report it would
    // wait on a watcher that may wait for the download's locks: refused in both. A closing session's
    // close stops the watcher itself.
    if (IsInsideHostCallback() || IsClosing()) {
        return;
    }
    StopWatcher();
}

bool CNYQ::StopWatcher() {
    bool leftHoldingPort = false;
    if (!watcher.registrationLock.Lock(platform::kWaitForever)) {
        return leftHoldingPort;
    }
    if (callback.load() != nullptr) {
        // Set before the lock is tried: a watcher that comes back from its readiness callback sees it
        // and ends.
        watcher.control->stopRequested = true;
        // Named as a callback thread before it may be left alone, so that it never loses the name in
        // between; the thread clears it when it ends. A watcher still waiting for a left one to finish
        // (which then holds the name) makes no callback after this stop, so it needs none.
        const uint64_t watcherThread = notifyThread->Id();
        uint64_t unnamed = 0;
        const bool named = watcher.leftThreadId.compare_exchange_strong(unnamed, watcherThread);
        // A probe waiting for the reader's byte ends at once, as it does for a thread that wants the port,
        // and none starts while the stop waits.
        watcher.portWaiters.fetch_add(1);
        if (watcher.probeReading.load()) {
            comSession.InterruptRead();
        }
        platform::Mutex& readinessCallback = *watcher.control->readinessCallbackLock;
        const bool leaveAlone = !readinessCallback.Lock(kCallbackWaitMs);
        if (leaveAlone) {
            leftHoldingPort = watcher.control->inDataCallback.load();
            notifyThread->Detach();
            watcher.left = watcher.control;
        } else {
            readinessCallback.Unlock();
            notifyThread->Join();
            if (named) {
                uint64_t expected = watcherThread;
                (void)watcher.leftThreadId.compare_exchange_strong(expected, 0);
            }
        }
        watcher.portWaiters.fetch_sub(1);
        notifyThread.reset();
        watcher.control.reset();
        watcher.threadId = 0;
        callback = nullptr;
        inCallback = false;
        probeGate.StopListening();
    }
    watcher.registrationLock.Unlock();
    return leftHoldingPort;
}

void CNYQ::NotifyThreadEntry(void* start) {
    std::unique_ptr<WatcherStart> owned(static_cast<WatcherStart*>(start));
    // The thread's own share: it keeps the control alive after the session has let go of it.
    const std::shared_ptr<WatcherControl> control = std::move(owned->control);
    const std::shared_ptr<WatcherControl> left = std::move(owned->left);
    CNYQ* session = owned->session;
    owned.reset();
    // Set before the first callback, so that calls from inside it are known as such.
    session->watcher.threadId = session->platform.CurrentThreadId();
    if (session->AwaitLeftWatcher(*control, left.get())) {
        session->NotifyLoop(*control);
    }
    session->ForgetLeftWatcher();
    ReleaseSession(session);
}

void CNYQ::ForgetLeftWatcher() {
    // A thread that a stop left alone is a callback thread no more; an id is reused by later threads.
    uint64_t expected = platform.CurrentThreadId();
    (void)watcher.leftThreadId.compare_exchange_strong(expected, 0);
}

bool CNYQ::AwaitLeftWatcher(WatcherControl& control, const WatcherControl* left) {
    if (left == nullptr) {
        return true;
    }
    // In short waits, so that a stop of this watcher is seen meanwhile.
    while (!left->readinessCallbackLock->Lock(kStopCheckMs)) {
        if (control.stopRequested.load()) {
            return false;
        }
    }
    left->readinessCallbackLock->Unlock();
    return !control.stopRequested.load();
}

void CNYQ::NotifyLoop(WatcherControl& control) {
    int reportedReadiness = kNoReadinessReported;
    while (!control.stopRequested.load()) {
        ProbeForReaderByte(control);
        if (!PauseWatcher(control, kHalfCycleMs)) {
            return;
        }
        const int readiness = IsReady(true);
        if (readiness != reportedReadiness) {
            reportedReadiness = readiness;
            if (!NotifyHost(control, NYQ_EVENT_STATUS)) {
                return;
            }
        }
        if (!PauseWatcher(control, kHalfCycleMs)) {
            return;
        }
    }
}

void CNYQ::ProbeForReaderByte(WatcherControl& control) {
    if (!probeGate.MayProbe()) {
        return;
    }
    PortUse port(*this, kQuickLockWaitMs);
    // Looked at again under the lock: a write that took the lock first has just stopped the probing,
    // and a byte taken now would be the first of its answer.
    if (port.Usable() && probeGate.MayProbe()) {
        // The watcher holds one byte at most: a pending one is left for the host to read.
        if (!lookAheadValid.load()) {
            ReadAheadOneByte();
        }
        if (lookAheadValid.load() && lookAheadByte == protocol::kStx) {
            inCallback = true;
            NotifyHost(control, NYQ_EVENT_DATA);
            inCallback = false;
        }
    }
}

void CNYQ::ReadAheadOneByte() {
    int sendTimeout = 0;
    int sendTotalTimeout = 0;
    int receiveTimeout = 0;
    int receiveTotalTimeout = 0;
    // Without the host's timeouts in hand they could not be put back: no probe then.
    if (!comSession.GetTimeouts(&sendTimeout, &sendTotalTimeout, &receiveTimeout, &receiveTotalTimeout)) {
        return;
    }
    uint8_t byte = 0;
    int got = 0;
    if (comSession.SetTimeouts(sendTimeout, sendTotalTimeout, kProbeReceiveTimeout,
                               kProbeReceiveTotalTimeout)) {
        // A host thread that comes for the port from here on ends the wait (CNYQ::EnterPort); one that
        // came before is seen here, and the probe leaves the port to it at once.
        watcher.probeReading = true;
        comSession.ClearReadInterrupt();
        if (watcher.portWaiters.load() == 0) {
            got = comSession.ReadByteInterruptibly(&byte);
        }
        watcher.probeReading = false;
    }
    (void)comSession.SetTimeouts(sendTimeout, sendTotalTimeout, receiveTimeout, receiveTotalTimeout);
    if (got == 1) {
        lookAheadByte = byte;
        lookAheadValid = true;
    }
}

bool CNYQ::NotifyHost(WatcherControl& control, int event) {
    const CardEventCallback host = callback.load();
    const NYQParam param = callbackParam;
    const NYQHandle handle = ToHandle(this);
    platform::Mutex& callbackLock = *control.readinessCallbackLock;
    if (!callbackLock.Lock(platform::kWaitForever)) {
        return false;
    }
    // Looked at under the lock that a stop tries: once a stop or a close has begun, no callback starts.
    // A closing session's readiness is that of a closed port, not news for the host.
    if (control.stopRequested.load() || IsClosing()) {
        callbackLock.Unlock();
        return false;
    }
    const bool dataEvent = event != NYQ_EVENT_STATUS;
    control.inDataCallback = dataEvent;
    if (host != nullptr) {
        host(handle, event, param);
    }
    control.inDataCallback = false;
    const bool stopped = control.stopRequested.load();
    if (stopped) {
        // Before the next watcher, which waits for this lock, may make a callback that a stop leaves.
        ForgetLeftWatcher();
    }
    callbackLock.Unlock();
    return !stopped;
}

bool CNYQ::PauseWatcher(WatcherControl& control, uint32_t ms) {
    platform::Clock& clock = platform.GetClock();
    const uint64_t end = clock.NowMs() + ms;
    for (;;) {
        if (control.stopRequested.load()) {
            return false;
        }
        const uint64_t now = clock.NowMs();
        if (now >= end) {
            return true;
        }
        clock.SleepMs(static_cast<uint32_t>(end - now < kStopCheckMs ? end - now : kStopCheckMs));
    }
}

}  // namespace nyq
