#include "session/nyq_session.h"

#include "platform/held_lock.h"

namespace nyq {
namespace {

using platform::HeldLock;

// Holds a lock only when the caller does not hold it already by way of the data-event callback.
class PortAccess {
  public:
    PortAccess(platform::Mutex* mutex, bool insideCallback)
        : lock(insideCallback ? nullptr : mutex, platform::kWaitForever),
          usable(insideCallback || lock.Held()) {}
    bool Usable() const { return usable; }

  private:
    HeldLock lock;
    bool usable;
};

}  // namespace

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
      notifyThreadId(0),
      progressThreadId(0) {}

CNYQ::~CNYQ() = default;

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
    portLock = platform.NewMutex();
    commandLock = platform.NewMutex();
    notifyLock = platform.NewMutex();
    if (!portLock || !commandLock || !notifyLock) {
        SetError(NYQ_ERR_GENERAL);
        portLock.reset();
        commandLock.reset();
        notifyLock.reset();
        return false;
    }
    callback = nullptr;
    inCallback = false;
    listening = false;
    portReconfigured = false;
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
        portLock.reset();
        commandLock.reset();
        notifyLock.reset();
        return false;
    }
    platform.GetClock().SleepMs(kSettleAfterOpenMs);
    SetError(NYQ_OK);
    return true;
}

void CNYQ::Close() {
    StopNotify();
    {
        // Closes anyway once the wait is over: a call still running then is outside the contract.
        HeldLock port(portLock.get(), kLockWaitMs);
        platform.GetClock().SleepMs(kSettleAfterOpenMs);
        comSession.Close();
    }
    portLock.reset();
    { HeldLock command(commandLock.get(), kLockWaitMs); }
    commandLock.reset();
    notifyLock.reset();
}

bool CNYQ::IsInsideDataCallback() {
    return inCallback.load() && IsWatcherThread();
}

bool CNYQ::IsCurrentThread(const std::atomic<uint64_t>& thread) {
    const uint64_t id = thread.load();
    return id != 0 && platform.CurrentThreadId() == id;
}

bool CNYQ::IsWatcherThread() {
    return IsCurrentThread(notifyThreadId);
}

void CNYQ::EnterProgressCallback() {
    progressThreadId.store(platform.CurrentThreadId());
}

void CNYQ::LeaveProgressCallback() {
    progressThreadId.store(0);
}

bool CNYQ::IsInsideProgressCallback() {
    return IsCurrentThread(progressThreadId);
}

int CNYQ::Write(const unsigned char* data, int length) {
    if (length < 1) {
        return 0;
    }
    comSession.Purge(false, true);
    const bool inside = IsInsideDataCallback();
    int written = 0;
    {
        PortAccess port(portLock.get(), inside);
        if (port.Usable()) {
            if (!inside && callback.load() != nullptr && listening.load()) {
                // The answer to what goes out now must reach the host's next read whole.
                listening = false;
            }
            written = comSession.Write(data, length);
            lookAheadValid = false;
        }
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
        PortAccess port(portLock.get(), inside);
        if (port.Usable()) {
            if (lookAheadValid.load()) {
                buffer[0] = lookAheadByte;
                lookAheadValid = false;
                count = 1 + (length > 1 ? comSession.Read(buffer + 1, length - 1) : 0);
            } else {
                count = comSession.Read(buffer, length);
            }
            if (!inside && callback.load() != nullptr && !listening.load()) {
                listening = true;
            }
        }
    }
    if (count == 0) {
        SetError(NYQ_ERR_READ);
    }
    return count;
}

int CNYQ::IsReady(bool quick) {
    int status = 0;
    {
        HeldLock port(portLock.get(), quick ? kQuickLockWaitMs : kLockWaitMs);
        uint32_t modemStatus = 0;
        if (port.Held() && comSession.GetModemStatus(&modemStatus) &&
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
    if (!commandLock) {
        return 0;
    }
    // The data-event callback runs with the port lock held, against the usual order. Waiting there for
    // an exchange of another thread, which may be waiting for the port lock, would stall both; the
    // callback takes the command lock only if it is free, and its exchange fails otherwise.
    if (IsInsideDataCallback()) {
        tryOnly = true;
    }
    return commandLock->Lock(tryOnly ? 0 : platform::kWaitForever) ? 1 : 0;
}

void CNYQ::UnlockCommand() {
    if (commandLock) {
        commandLock->Unlock();
    }
}

bool CNYQ::ResetReader() {
    if (!comSession.SetLines(-1, 0)) {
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
    if (comSession.SetLines(-1, 0)) {
        platform.GetClock().SleepMs(kRtsLowMs);
        if (comSession.SetLines(-1, level)) {
            platform.GetClock().SleepMs(kSettleAfterResetMs);
        }
    }
    ctsOverride = level == 0 ? 1 : 0;
}

bool CNYQ::SetTimeout(int writeTimeout, int readTimeout) {
    HeldLock port(portLock.get(), platform::kWaitForever);
    return port.Held() && comSession.SetTimeouts(0, writeTimeout, 0, readTimeout);
}

bool CNYQ::ConfigPort(int restore, int baudRate, int dataBits, int parity, int stopBits, int flowControl) {
    HeldLock port(portLock.get(), platform::kWaitForever);
    if (!port.Held()) {
        return false;
    }
    bool applied = false;
    if (restore != 0) {
        applied = comSession.Configure(&settings);
        portReconfigured = false;
    } else {
        PortSettings parm;
        parm.portIndex = settings.portIndex;
        parm.baudRate = baudRate;
        parm.dataBits = dataBits;
        parm.parity = parity;
        parm.stopBits = stopBits;
        parm.flowControl = flowControl;
        applied = comSession.Configure(&parm);
        // The watcher stops probing even when the settings were refused: the host asked for a change.
        portReconfigured = true;
    }
    return applied;
}

}  // namespace nyq
