// The card-event watcher: a thread per registered session that looks for a frame the reader starts on
// its own and follows the reader's readiness, and calls the host back on both.
//
// The watcher is ended cooperatively: a stop sets a flag, which the watcher checks before every
// callback and between the short steps of its sleeps, and then waits for the thread to return. The
// stopping thread holds none of the session's locks meanwhile, so a callback that is running may still
// call into the session and come back; and the watcher never takes the lock that serialises start and
// stop, so the wait always ends once the watcher's current step has.
#include "session/nyq_session.h"
#include "session/reader_open.h"

namespace nyq {
namespace {

constexpr uint8_t kStx = 0x02;

// Half a cycle: the watcher sleeps this long after its probe and again after its readiness test.
constexpr uint32_t kHalfCycleMs = 100;
// Step of those sleeps: how soon a stop is seen while the watcher sleeps.
constexpr uint32_t kStopCheckMs = 20;

// Timeouts of a probe, so that it waits at most 600 ms for a byte.
constexpr int kProbeReceiveTimeout = 200;
constexpr int kProbeReceiveTotalTimeout = 400;

// No reading of the readiness yet: every real value differs, so the first cycle always reports.
constexpr int kNoReadinessReported = -1;

}  // namespace

bool CNYQ::StartNotify(CardEventCallback cardCallback, NYQParam param) {
    if (cardCallback == nullptr || !comSession.IsOpen() || !notifyLock) {
        return false;
    }
    // A callback that registers would wait below for the lock that a stop of its own watcher holds.
    if (IsWatcherThread()) {
        return false;
    }
    if (!notifyLock->Lock(platform::kWaitForever)) {
        return false;
    }
    bool started = false;
    if (callback.load() == nullptr) {
        // Everything the watcher reads is in place before it runs: the platform starts threads at once.
        stopRequested = false;
        callbackParam = param;
        callback = cardCallback;
        listening = true;
        notifyThread = platform.StartThread(&CNYQ::NotifyThreadEntry, this);
        started = notifyThread != nullptr;
        if (!started) {
            callback = nullptr;
            listening = false;
        }
    }
    notifyLock->Unlock();
    return started;
}

void CNYQ::StopNotify() {
    // On the watcher thread (inside either callback) the stop would wait for its own end: refused.
    if (!notifyLock || IsWatcherThread()) {
        return;
    }
    if (!notifyLock->Lock(platform::kWaitForever)) {
        return;
    }
    if (callback.load() != nullptr) {
        stopRequested = true;
        notifyThread->Join();
        notifyThread.reset();
        notifyThreadId = 0;
        callback = nullptr;
        inCallback = false;
        listening = false;
    }
    notifyLock->Unlock();
}

void CNYQ::NotifyThreadEntry(void* session) {
    static_cast<CNYQ*>(session)->NotifyLoop();
}

void CNYQ::NotifyLoop() {
    // Set before the first callback, so that calls from inside it are known as such.
    notifyThreadId = platform.CurrentThreadId();
    int reportedReadiness = kNoReadinessReported;
    while (!stopRequested.load()) {
        ProbeForReaderByte();
        if (!PauseWatcher(kHalfCycleMs)) {
            return;
        }
        const int readiness = IsReady(true);
        if (readiness != reportedReadiness) {
            reportedReadiness = readiness;
            if (!NotifyHost(NYQ_EVENT_STATUS)) {
                return;
            }
        }
        if (!PauseWatcher(kHalfCycleMs)) {
            return;
        }
    }
}

void CNYQ::ProbeForReaderByte() {
    if (!listening.load() || portReconfigured.load() || !portLock->Lock(kQuickLockWaitMs)) {
        return;
    }
    // Looked at again under the lock: a write that took the lock first has just stopped the probing,
    // and a byte taken now would be the first of its answer.
    if (listening.load() && !portReconfigured.load()) {
        // The watcher holds one byte at most: a pending one is left for the host to read.
        if (!lookAheadValid.load()) {
            ReadAheadOneByte();
        }
        if (lookAheadValid.load() && lookAheadByte == kStx) {
            inCallback = true;
            NotifyHost(NYQ_EVENT_DATA);
            inCallback = false;
        }
    }
    portLock->Unlock();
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
        got = comSession.Read(&byte, 1);
    }
    (void)comSession.SetTimeouts(sendTimeout, sendTotalTimeout, receiveTimeout, receiveTotalTimeout);
    if (got == 1) {
        lookAheadByte = byte;
        lookAheadValid = true;
    }
}

bool CNYQ::NotifyHost(int event) {
    if (stopRequested.load()) {
        return false;
    }
    const CardEventCallback host = callback.load();
    if (host != nullptr) {
        host(ToHandle(this), event, callbackParam);
    }
    return true;
}

bool CNYQ::PauseWatcher(uint32_t ms) {
    platform::Clock& clock = platform.GetClock();
    const uint64_t end = clock.NowMs() + ms;
    for (;;) {
        if (stopRequested.load()) {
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
