// SPDX-License-Identifier: MIT
#include "session/nyq_session.h"

#include "session/port_use.h"

namespace nyq {

CNYQ::CNYQ(platform::Platform& platform)
    : platform(platform),
      portReconfigured(false),
      lastError(NYQ_OK),
      lookAheadValid(false),
      lookAheadByte(0),
      inCallback(false),
      listening(false),
      comSession(platform),
      callback(nullptr),
      callbackParam(0),
      ctsOverride(0),
      watcher(*this, platform),
      probeGate(listening, portReconfigured),
      link(*this) {}

CNYQ::~CNYQ() {
    comSession.Close();
}

void ReleaseSession(CNYQ* session) {
    if (session != nullptr && session->DropReference()) {
        delete session;
    }
}

bool CNYQ::Open(int portIndex, int baudRate, int parity, int readTimeout) {
    settings.portIndex = portIndex;
    settings.baudRate = baudRate;
    settings.dataBits = 8;
    settings.parity = parity;
    settings.stopBits = 0;
    settings.flowControl = 0;
    if (!comSession.SetSettings(&settings)) {
        SetError(NYQ_ERR_GENERAL);
        return false;
    }
    if (!portLock.Create(platform) || !commandLock.Create(platform) || !watcher.CreateLock()) {
        SetError(NYQ_ERR_GENERAL);
        portLock.Destroy();
        commandLock.Destroy();
        watcher.DestroyLock();
        return false;
    }
    callback = nullptr;
    inCallback = false;
    probeGate.Clear();
    lookAheadValid = false;
    if (readTimeout < 1) {
        readTimeout = kDefaultReadTimeoutMs;
    }
    if (!comSession.Open() ||
        !comSession.SetTimeouts(kDefaultSendTimeout, kDefaultSendTotalTimeout, kDefaultReceiveTimeout,
                                readTimeout) ||
        !comSession.SetLines(-1, 1)) {
        SetError(NYQ_ERR_PORT_SETUP);
        // A failed open leaves nothing behind for the caller to release.
        comSession.Close();
        portLock.Destroy();
        commandLock.Destroy();
        watcher.DestroyLock();
        return false;
    }
    platform.GetClock().SleepMs(kSettleAfterOpenMs);
    SetError(NYQ_OK);
    return true;
}

bool CNYQ::BeginClose() {
    if (!lifetime.BeginClose()) {
        return false;
    }
    // A read or write in progress ends now rather than at its timeouts; the call it serves sees
    // `closing` and fails.
    comSession.CancelTransfers();
    return true;
}

void CNYQ::Close() {
    const bool portKeptByCallback = watcher.Stop();
    // The library's lock order. Calls that come for a lock from now on give up at once, and the transfers
    // were cancelled, so an exchange in progress ends at its next use of the port and nothing queues
    // behind it. Closes anyway once a wait is over: the port object is safe to close under a thread that
    // still holds a lock, which then finds the port closed.
    const bool command = commandLock.Lock(kLockWaitMs);
    const bool port = portLock.Lock(portKeptByCallback ? 0 : kLockWaitMs);
    platform.GetClock().SleepMs(kSettleAfterOpenMs);
    comSession.Close();
    if (port) {
        portLock.Unlock();
    }
    if (command) {
        commandLock.Unlock();
    }
}

bool CNYQ::StartNotify(CardEventCallback cardCallback, NYQParam param) {
    if (cardCallback == nullptr || IsClosing() || !comSession.IsOpen()) {
        return false;
    }
    // A watcher's callback that registers would wait for the lock that a stop of its own watcher holds;
    // and a progress report may not stop the watcher, so it may not start one either.
    if (IsInsideHostCallback()) {
        return false;
    }
    return watcher.Start(cardCallback, param);
}

void CNYQ::StopNotify() {
    // On the watcher thread the stop would wait for its own end, and inside a progress report it would
    // wait on a watcher that may wait for the download's locks: refused in both. A closing session's
    // close stops the watcher itself.
    if (IsInsideHostCallback() || IsClosing()) {
        return;
    }
    (void)watcher.Stop();
}

bool CNYQ::EnterPort(uint32_t timeoutMs) {
    if (IsClosing() || !portLock.Exists()) {
        return false;
    }
    // A probe that is waiting for the reader's byte gives the port up at once rather than hold a host's
    // call for most of its 600 ms.
    watcher.AnnouncePortWaiter();
    if (!portLock.Lock(timeoutMs)) {
        watcher.WithdrawPortWaiter();
        return false;
    }
    watcher.WithdrawPortWaiter();
    // A call that waited for the lock while the close began gives it up again at once.
    if (IsClosing()) {
        portLock.Unlock();
        return false;
    }
    return true;
}

void CNYQ::LeavePort() {
    portLock.Unlock();
}

int CNYQ::Write(const unsigned char* data, int length) {
    if (length < 1) {
        return 0;
    }
    int written = 0;
    if (!IsClosing()) {
        comSession.Purge(kKeepOutput, kClearInput);
        const bool inside = IsInsideDataCallback();
        PortUse port(*this, platform::kWaitForever, inside);
        if (port.Usable()) {
            if (!inside && callback.load() != nullptr) {
                // The answer to what goes out now must reach the host's next read whole.
                probeGate.StopUntilRead();
            }
            written = comSession.Write(data, length);
            lookAheadValid = false;
        }
    }
    // What a close cut short is no success, whatever moved before the cut.
    if (IsClosing()) {
        written = 0;
    }
    if (written == 0) {
        SetError(NYQ_ERR_WRITE);
    }
    return written;
}

int CNYQ::Read(unsigned char* buffer, int length) {
    if (length < 1) {
        return 0;
    }
    if (buffer == nullptr) {
        SetError(NYQ_ERR_READ);
        return 0;
    }
    const bool inside = IsInsideDataCallback();
    int count = 0;
    {
        PortUse port(*this, platform::kWaitForever, inside);
        if (port.Usable()) {
            count = ReadWithLookAhead(buffer, length);
            if (!inside && callback.load() != nullptr) {
                probeGate.ResumeAfterRead();
            }
        }
    }
    if (IsClosing()) {
        count = 0;
    }
    if (count == 0) {
        SetError(NYQ_ERR_READ);
    }
    return count;
}

int CNYQ::ReadWithLookAhead(unsigned char* buffer, int length) {
    if (!lookAheadValid.load()) {
        return comSession.Read(buffer, length);
    }
    buffer[0] = lookAheadByte;
    lookAheadValid = false;
    return 1 + (length > 1 ? comSession.Read(buffer + 1, length - 1) : 0);
}

int CNYQ::IsReady(bool quick) {
    int status = 0;
    {
        PortUse port(*this, quick ? kQuickLockWaitMs : kLockWaitMs);
        uint32_t modemStatus = 0;
        if (port.Usable() && comSession.GetModemStatus(&modemStatus) &&
            (modemStatus & platform::kModemCtsOn) != 0) {
            status = 1;
        }
    }
    if (ctsOverride.load() != 0) {
        status = 1;
    }
    return status;
}

void CNYQ::SetGeneralErrorIfClear() {
    int expected = NYQ_OK;
    lastError.compare_exchange_strong(expected, NYQ_ERR_GENERAL);
}

int CNYQ::LockCommand(bool tryOnly) {
    if (!commandLock.Exists() || IsClosing()) {
        return 0;
    }
    // The data-event callback runs with the port lock held, against the usual order. Waiting there for
    // an exchange of another thread, which may be waiting for the port lock, would stall both; the
    // callback takes the command lock only if it is free, and its exchange fails otherwise.
    if (IsInsideDataCallback()) {
        tryOnly = true;
    }
    if (!commandLock.Lock(tryOnly ? 0 : platform::kWaitForever)) {
        return 0;
    }
    // An exchange that waited while the close began lets the close have the lock.
    if (IsClosing()) {
        commandLock.Unlock();
        return 0;
    }
    return 1;
}

// Called only after LockCommand gave 1, so the lock exists and is held.
void CNYQ::UnlockCommand() {
    commandLock.Unlock();
}

bool CNYQ::ResetReader() {
    if (IsClosing() || !comSession.SetLines(-1, 0)) {
        return false;
    }
    platform.GetClock().SleepMs(kRtsLowMs);
    if (!comSession.SetLines(-1, 1)) {
        return false;
    }
    platform.GetClock().SleepMs(kSettleAfterResetMs);
    return true;
}

void CNYQ::ResetCts(int level) {
    if (!IsClosing() && comSession.SetLines(-1, 0)) {
        platform.GetClock().SleepMs(kRtsLowMs);
        if (comSession.SetLines(-1, level)) {
            platform.GetClock().SleepMs(kSettleAfterResetMs);
        }
    }
    ctsOverride = level == 0 ? 1 : 0;
}

bool CNYQ::SetTimeout(int writeTimeout, int readTimeout) {
    PortUse port(*this, platform::kWaitForever);
    return port.Usable() && comSession.SetTimeouts(0, writeTimeout, 0, readTimeout);
}

bool CNYQ::ConfigPort(int restore, int baudRate, int dataBits, int parity, int stopBits, int flowControl) {
    PortUse port(*this, platform::kWaitForever);
    if (!port.Usable()) {
        return false;
    }
    bool applied = false;
    if (restore != 0) {
        applied = comSession.Configure(&settings);
        probeGate.SetReconfigured(false);
    } else {
        // The settings asked for now, applied without being stored: `settings` stays those of the open.
        PortSettings parm;
        parm.portIndex = settings.portIndex;
        parm.baudRate = baudRate;
        parm.dataBits = dataBits;
        parm.parity = parity;
        parm.stopBits = stopBits;
        parm.flowControl = flowControl;
        applied = comSession.Configure(&parm);
        // The watcher stops probing even when the settings were refused: the host asked for a change.
        probeGate.SetReconfigured(true);
    }
    return applied;
}

}  // namespace nyq
