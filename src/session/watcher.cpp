// SPDX-License-Identifier: MIT
// The watcher is ended cooperatively: a stop sets a flag, which the watcher checks before every
// callback and between the short steps of its sleeps, and then waits for the thread to return. The
// stopping thread holds none of the session's locks meanwhile, so a callback that is running may still
// call into the session and come back; and the watcher never takes the lock that serialises start and
// stop, so the wait always ends once the watcher's current step has.
//
// A callback is the one step that may not end: the host's code may wait there for the very thread that
// is stopping the watcher. The stop waits for it only a short while (kStopCallbackWaitMs) and then
// leaves the thread to finish the callback alone. The thread holds a reference of the session, so the
// session outlives it even when a close has given up the host's reference meanwhile; in a data-event
// callback it also keeps the port lock until it returns, and a close then closes the port without that
// lock (the serial port object stays safe to close under a transfer). Until it ends, the thread still
// counts as a callback thread of the session, and a watcher registered after the stop makes no callback
// before it has returned. The platform's threads keep the library's code loaded until they have left it
// (on Windows a module reference that the thread takes and gives back as it exits).
#include "session/watcher.h"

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

// What the watcher thread receives at its start; the thread holds a reference of the session.
struct WatcherStart {
    Watcher* watcher;
    std::shared_ptr<WatcherControl> control;
    // The watcher that a stop left in its readiness callback, or null.
    std::shared_ptr<WatcherControl> left;
};

}  // namespace

bool Watcher::Start(CardEventCallback cardCallback, NYQParam param) {
    if (!registrationLock.Exists() || !registrationLock.Lock(platform::kWaitForever)) {
        return false;
    }
    bool started = false;
    if (session.callback.load() == nullptr && !session.IsClosing()) {
        std::unique_ptr<WatcherStart> start(new (std::nothrow) WatcherStart{this, nullptr, leftControl});
        std::shared_ptr<WatcherControl> next;
        try {
            next = std::make_shared<WatcherControl>();
            next->readinessCallbackLock = platform.NewMutex();
        } catch (const std::bad_alloc&) {
            next.reset();
        }
        if (start && next && next->readinessCallbackLock) {
            // Everything the watcher reads is in place before it runs: the platform starts threads at once.
            start->control = next;
            runningControl = next;
            session.callbackParam = param;
            session.callback = cardCallback;
            session.probeGate.StartListening();
            session.AddReference();  // the watcher's, dropped when its thread ends
            notifyThread = platform.StartThread(&Watcher::ThreadEntry, start.get());
            started = notifyThread != nullptr;
            if (started) {
                (void)start.release();  // the thread owns it now
                leftControl.reset();    // the new watcher waits for it
            } else {
                session.callback = nullptr;
                session.probeGate.StopListening();
                runningControl.reset();
                (void)session.DropReference();  // never the last: the caller holds one
            }
        }
    }
    registrationLock.Unlock();
    return started;
}

bool Watcher::Stop() {
    bool leftHoldingPort = false;
    if (!registrationLock.Lock(platform::kWaitForever)) {
        return leftHoldingPort;
    }
    if (session.callback.load() != nullptr) {
        // Set before the lock is tried: a watcher that comes back from its readiness callback sees it
        // and ends.
        runningControl->stopRequested = true;
        // Named as a callback thread before it may be left alone, so that it never loses the name in
        // between; the thread clears it when it ends. A watcher still waiting for a left one to finish
        // (which then holds the name) makes no callback after this stop, so it needs none.
        const uint64_t watcherThread = notifyThread->Id();
        uint64_t unnamed = 0;
        const bool named = leftThreadId.compare_exchange_strong(unnamed, watcherThread);
        // A probe waiting for the reader's byte ends at once, as it does for a thread that wants the port,
        // and none starts while the stop waits.
        AnnouncePortWaiter();
        platform::Mutex& readinessCallback = *runningControl->readinessCallbackLock;
        const bool leaveAlone = !readinessCallback.Lock(kStopCallbackWaitMs);
        if (leaveAlone) {
            leftHoldingPort = runningControl->inDataCallback.load();
            notifyThread->Detach();
            leftControl = runningControl;
        } else {
            readinessCallback.Unlock();
            notifyThread->Join();
            if (named) {
                uint64_t expected = watcherThread;
                (void)leftThreadId.compare_exchange_strong(expected, 0);
            }
        }
        WithdrawPortWaiter();
        notifyThread.reset();
        runningControl.reset();
        threadId = 0;
        session.callback = nullptr;
        session.inCallback = false;
        session.probeGate.StopListening();
    }
    registrationLock.Unlock();
    return leftHoldingPort;
}

bool Watcher::IsWatcherThread() {
    return platform.IsCurrentThread(threadId.load()) || platform.IsCurrentThread(leftThreadId.load());
}

void Watcher::AnnouncePortWaiter() {
    // Announced before the probing flag is looked at, and the probe looks at the announcement after
    // setting its flag: one of the two always sees the other.
    portWaiters.fetch_add(1);
    if (probeReading.load()) {
        session.comSession.InterruptRead();
    }
}

void Watcher::ThreadEntry(void* start) {
    std::unique_ptr<WatcherStart> owned(static_cast<WatcherStart*>(start));
    // The thread's own share: it keeps the control alive after the session has let go of it.
    const std::shared_ptr<WatcherControl> control = std::move(owned->control);
    const std::shared_ptr<WatcherControl> left = std::move(owned->left);
    Watcher& watcher = *owned->watcher;
    owned.reset();
    // Set before the first callback, so that calls from inside it are known as such.
    watcher.threadId = watcher.platform.CurrentThreadId();
    if (watcher.AwaitLeftWatcher(*control, left.get())) {
        watcher.NotifyLoop(*control);
    }
    watcher.ForgetLeftWatcher();
    // The watcher is part of the session: nothing of it is touched after the thread's reference goes.
    ReleaseSession(&watcher.session);
}

void Watcher::ForgetLeftWatcher() {
    // A thread that a stop left alone is a callback thread no more; an id is reused by later threads.
    uint64_t expected = platform.CurrentThreadId();
    (void)leftThreadId.compare_exchange_strong(expected, 0);
}

bool Watcher::AwaitLeftWatcher(WatcherControl& control, const WatcherControl* left) {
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

void Watcher::NotifyLoop(WatcherControl& control) {
    int reportedReadiness = kNoReadinessReported;
    while (!control.stopRequested.load()) {
        ProbeForReaderByte(control);
        if (!PauseWatcher(control, kHalfCycleMs)) {
            return;
        }
        const int readiness = session.IsReady(true);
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

void Watcher::ProbeForReaderByte(WatcherControl& control) {
    if (!session.probeGate.MayProbe()) {
        return;
    }
    CNYQ::PortUse port(session, kQuickLockWaitMs);
    // Looked at again under the lock: a write that took the lock first has just stopped the probing,
    // and a byte taken now would be the first of its answer.
    if (port.Usable() && session.probeGate.MayProbe()) {
        // The watcher holds one byte at most: a pending one is left for the host to read.
        uint8_t byte = 0;
        if (!session.lookAheadValid.load() && ReadOneByte(&byte)) {
            session.lookAheadByte = byte;
            session.lookAheadValid = true;
        }
        if (session.lookAheadValid.load() && session.lookAheadByte == protocol::kStx) {
            session.inCallback = true;
            NotifyHost(control, NYQ_EVENT_DATA);
            session.inCallback = false;
        }
    }
}

bool Watcher::ReadOneByte(uint8_t* byte) {
    CComSession& port = session.comSession;
    int sendTimeout = 0;
    int sendTotalTimeout = 0;
    int receiveTimeout = 0;
    int receiveTotalTimeout = 0;
    // Without the host's timeouts in hand they could not be put back: no probe then.
    if (!port.GetTimeouts(&sendTimeout, &sendTotalTimeout, &receiveTimeout, &receiveTotalTimeout)) {
        return false;
    }
    int got = 0;
    if (port.SetTimeouts(sendTimeout, sendTotalTimeout, kProbeReceiveTimeout, kProbeReceiveTotalTimeout)) {
        // A host thread that comes for the port from here on ends the wait (AnnouncePortWaiter); one that
        // came before is seen here, and the probe leaves the port to it at once.
        probeReading = true;
        port.ClearReadInterrupt();
        if (portWaiters.load() == 0) {
            got = port.ReadByteInterruptibly(byte);
        }
        probeReading = false;
    }
    (void)port.SetTimeouts(sendTimeout, sendTotalTimeout, receiveTimeout, receiveTotalTimeout);
    return got == 1;
}

bool Watcher::NotifyHost(WatcherControl& control, int event) {
    const CardEventCallback host = session.callback.load();
    const NYQParam param = session.callbackParam;
    const NYQHandle handle = ToHandle(&session);
    platform::Mutex& callbackLock = *control.readinessCallbackLock;
    if (!callbackLock.Lock(platform::kWaitForever)) {
        return false;
    }
    // Looked at under the lock that a stop tries: once a stop or a close has begun, no callback starts.
    // A closing session's readiness is that of a closed port, not news for the host.
    if (control.stopRequested.load() || session.IsClosing()) {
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

bool Watcher::PauseWatcher(WatcherControl& control, uint32_t ms) {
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
