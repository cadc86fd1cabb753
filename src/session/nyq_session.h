// SPDX-License-Identifier: MIT
// CNYQ: one card reader on one COM port. The reader handle that the host holds is the address of a
// CNYQ object. Every RS232 export, the command set, the configuration word and the firmware downloads
// work through the operations of this class. It keeps the fields that describe the session (the
// settings, the error code, the look-ahead byte, the flags, the port and its two locks, the callback)
// and hands the rest to its parts, each with its contract in its own file: its lifetime
// (session/session_lifetime.h), the card-event watcher (session/watcher.h), the probe gate
// (session/probe_gate.h) and the reader link of the exchanges and downloads (session/session_link.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "NYQLib.h"
#include "platform/guarded_mutex.h"
#include "platform/platform.h"
#include "platform/thread_annotations.h"
#include "serial/com_session.h"
#include "serial/port_settings.h"
#include "session/probe_gate.h"
#include "session/session_lifetime.h"
#include "session/session_link.h"
#include "session/watcher.h"

namespace nyq {

// Fixed waits of the session, in milliseconds.
constexpr uint32_t kSettleAfterOpenMs = 1500;   // after RTS is raised at open, and before the port closes
constexpr uint32_t kRtsLowMs = 50;              // RTS held low in a reset
constexpr uint32_t kSettleAfterResetMs = 1500;  // after RTS is raised again in a reset
constexpr uint32_t kQuickLockWaitMs = 50;       // port lock wait of the quick readiness test
constexpr uint32_t kLockWaitMs = 10000;         // port lock wait of the normal readiness test and of close

// Default read constant when the host gives none.
constexpr int kDefaultReadTimeoutMs = 1000;

class CNYQ {
  public:
    // The new session holds one reference, the host's, which BeginClose gives up.
    explicit CNYQ(platform::Platform& platform);
    CNYQ(const CNYQ&) = delete;
    CNYQ& operator=(const CNYQ&) = delete;
    // Runs once the last thread has left the session (ReleaseSession): a port that Close() could not
    // close because a thread was still inside is closed here, with the locks.
    virtual ~CNYQ();

    // Port index 0 is COM1. On failure the session's code is 1 or 2, and the port and the locks it
    // created are released again: there is nothing for Close() to do.
    bool Open(int portIndex, int baudRate, int parity, int readTimeout);
    // Before Open: the port is the device at this path (one the platform accepts as a device path)
    // rather than COMn of the port index. False when the path cannot be kept.
    bool UseDevicePath(const char* path) { return comSession.SetDevicePath(path); }

    // Every thread that enters the session holds a reference for as long as it is inside: each export
    // call (SessionReference) and the watcher thread. The last one to leave destroys the session.
    void AddReference() { lifetime.AddReference(); }
    // True when that was the last reference: the caller then destroys the session.
    bool DropReference() { return lifetime.DropReference(); }

    // Marks the session closing, cancels the port's transfers in progress and gives up the host's
    // reference; false when a close has begun already. From then on every call fails at once as on a
    // closed port, without waiting for a lock, no callback of the host starts, and a transfer in progress
    // returns at once.
    bool BeginClose();
    bool IsClosing() const { return lifetime.IsClosing(); }
    // After BeginClose, on a thread that holds a reference of its own: stops the watcher (waiting up to
    // kStopCallbackWaitMs for a callback that runs), waits up to 10 s for the command lock and then for
    // the port lock (not at all for a port lock that a data-event callback left running keeps), waits
    // 1500 ms and closes the port. Threads still inside (a callback left running) keep the session
    // object, never the port.
    void Close();

    int Write(const unsigned char* data, int length);
    int Read(unsigned char* buffer, int length);
    // 1 if the reader is ready; the quick form waits 50 ms for the port lock, the normal form 10 s.
    int IsReady(bool quick);

    int GetError() const { return lastError.load(); }
    void SetError(int code) { lastError.store(code); }
    // Records NYQ_ERR_GENERAL unless an earlier failure left a more precise code.
    void SetGeneralErrorIfClear();

    // 1 once the command lock is held; 0 on a closing session. Inside the data-event callback, which
    // holds the port lock, the lock is only taken if it is free: waiting there could stall against an
    // exchange on another thread.
    int LockCommand(bool tryOnly) NYQ_TRY_ACQUIRE(1, commandLock);
    void UnlockCommand() NYQ_RELEASE(commandLock);

    // The road of the command exchanges and firmware downloads to the port (session/session_link.h).
    protocol::ReaderLink& Link() { return link; }

    bool ResetReader();
    void ResetCts(int level);
    bool SetTimeout(int writeTimeout, int readTimeout);
    bool ConfigPort(int restore, int baudRate, int dataBits, int parity, int stopBits, int flowControl);

    // Starts the card-event watcher (session/watcher.h); false for a null callback, a closed or closing
    // port, an existing registration, a call inside a callback of the host (IsInsideHostCallback), or a
    // thread that cannot be started.
    bool StartNotify(CardEventCallback cardCallback, NYQParam param);
    // Ends the watcher and returns once it is gone, or once it has been left to finish a readiness
    // callback alone: no further callback follows, and it holds no lock. Does nothing inside a callback
    // of the host (IsInsideHostCallback) and on a closing session, whose close stops it.
    void StopNotify();

    // Whether the watcher may probe the port for bytes the reader sends on its own.
    bool IsListening() const { return probeGate.IsListening(); }
    // True on the watcher thread while it runs the host's data-event callback.
    bool IsInsideDataCallback() { return inCallback.load() && watcher.IsWatcherThread(); }
    // True inside any callback of the host (on the watcher, or in a download's progress report), where
    // ending the watcher or the session would pull them out from under the code that called the host.
    bool IsInsideHostCallback() { return watcher.IsWatcherThread() || IsInsideProgressCallback(); }

    // True inside the host's progress callback of a firmware download, which runs on the host's own
    // thread with the session's locks held. Closing the session or stopping the watcher from inside it
    // would pull the session out from under the download (or wait on a watcher that waits on those
    // locks), so those calls are refused there (IsInsideHostCallback).
    bool IsInsideProgressCallback() { return link.IsInsideProgressCallback(); }

  private:
    // The watcher and the reader link reach the port, the look-ahead byte, the callback and the probe
    // gate as the session's own calls do.
    friend class Watcher;
    friend class SessionLink;

    // A use of the port by a call that entered the session (defined in session/port_use.h).
    class PortUse;

    // Takes the port lock within `timeoutMs` for a call that entered the session; false on a closing
    // session, also when the lock came only after the close had begun.
    bool EnterPort(uint32_t timeoutMs) NYQ_TRY_ACQUIRE(true, portLock);
    void LeavePort() NYQ_RELEASE(portLock);
    // With the port in use: a pending look-ahead byte first, then the port's bytes.
    int ReadWithLookAhead(unsigned char* buffer, int length) NYQ_REQUIRES(portLock);

    platform::Platform& platform;

    // Fields that the watcher and host threads share are atomic: they are read outside the locks.
    std::atomic<bool> portReconfigured;
    PortSettings settings;
    std::atomic<int> lastError;
    std::atomic<bool> lookAheadValid;
    uint8_t lookAheadByte NYQ_GUARDED_BY(portLock);
    std::atomic<bool> inCallback;
    std::atomic<bool> listening;
    CComSession comSession;
    std::atomic<CardEventCallback> callback;
    NYQParam callbackParam;
    std::atomic<int> ctsOverride;
    platform::GuardedMutex portLock;
    platform::GuardedMutex commandLock;
    // The watcher: its thread (`notifyThread`), its stop and the hand-off of one left in its callback.
    Watcher watcher;
    // The references of the threads inside the session, and whether its close has begun.
    SessionLifetime lifetime;
    // Whether the watcher may probe now (over `listening` and `portReconfigured`), and the road of the
    // exchanges and downloads to the port.
    ProbeGate probeGate;
    SessionLink link;
};

// Drops one reference of `session` and destroys it if that was the last. Null is ignored.
void ReleaseSession(CNYQ* session);

}  // namespace nyq
