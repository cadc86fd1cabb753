// SPDX-License-Identifier: MIT
// The operating-system layer: one small table of operations that each backend (Win32, POSIX, and the
// simulated devices of the test harness) provides. Nothing above this layer includes a system header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/line_settings.h"
#include "platform/network/network_port_name.h"
#include "platform/thread_annotations.h"

namespace nyq::platform {

// Waits that never give up.
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// A timeout field that holds this value has the special meanings of the Win32 communications timeouts.
constexpr uint32_t kMaxTimeout = 0xFFFFFFFFu;

// The five communications timeouts, in milliseconds, with the meaning Win32 gives them:
// a read ends when `readIntervalTimeout` passes between two received bytes, or when
// `readTotalTimeoutMultiplier` times the bytes asked for plus `readTotalTimeoutConstant` has passed;
// a write ends when `writeTotalTimeoutMultiplier` times its bytes plus `writeTotalTimeoutConstant` has
// passed. A zero field plays no part.
struct CommTimeouts {
    uint32_t readIntervalTimeout = 0;
    uint32_t readTotalTimeoutMultiplier = 0;
    uint32_t readTotalTimeoutConstant = 0;
    uint32_t writeTotalTimeoutMultiplier = 0;
    uint32_t writeTotalTimeoutConstant = 0;
};

// Flags of SerialDevice::Purge, valued as Win32 values them.
constexpr uint32_t kPurgeTxClear = 0x0004;
constexpr uint32_t kPurgeRxClear = 0x0008;

// Modem-status bits of SerialDevice::GetModemStatus, valued as Win32 values them.
constexpr uint32_t kModemCtsOn = 0x0010;
constexpr uint32_t kModemDsrOn = 0x0020;
constexpr uint32_t kModemRingOn = 0x0040;
constexpr uint32_t kModemRlsdOn = 0x0080;

// Line changes of SerialDevice::EscapeFunction, valued as Win32 values them.
enum class LineFunction : uint32_t {
    kSetRts = 3,
    kClearRts = 4,
    kSetDtr = 5,
    kClearDtr = 6,
};

// One open COM device. Destroying the object closes the device.
// Every operation reports failure as false; none blocks beyond the timeouts in force.
class SerialDevice {
  public:
    SerialDevice() = default;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;
    virtual ~SerialDevice() = default;

    // Asks for receive and transmit queues of the given sizes.
    virtual bool SetupQueues(uint32_t receiveQueue, uint32_t transmitQueue) = 0;
    // Puts the line settings into force. Settings that are not IsSupported, or that the device does not
    // take, are refused and leave the line as it was.
    virtual bool ApplyLineSettings(const LineSettings& settings) = 0;
    virtual bool SetTimeouts(const CommTimeouts& timeouts) = 0;
    virtual bool GetTimeouts(CommTimeouts* timeouts) = 0;
    // `flags` is a combination of kPurgeTxClear and kPurgeRxClear.
    virtual bool Purge(uint32_t flags) = 0;
    virtual bool EscapeFunction(LineFunction function) = 0;
    // Stores the kModem* bits that are on.
    virtual bool GetModemStatus(uint32_t* status) = 0;
    // Synchronous transfers bounded by the timeouts in force; `transferred` receives the count moved,
    // also when the call times out with fewer bytes.
    virtual bool Read(void* buffer, uint32_t length, uint32_t* transferred) = 0;
    virtual bool Write(const void* data, uint32_t length, uint32_t* transferred) = 0;

    // A read of one byte, bounded by the timeouts in force as Read is, that another thread can end
    // early with InterruptRead: it then returns as if its timeouts had passed. A byte is either taken
    // by this read or left in the device for the next, never lost. A device that cannot be interrupted
    // reads as Read does.
    virtual bool ReadByteInterruptibly(uint8_t* byte, uint32_t* transferred) {
        return Read(byte, 1, transferred);
    }
    // Safe from any thread. Ends a ReadByteInterruptibly in progress, or the next one to start if none
    // is, until ClearReadInterrupt; plain reads and writes are never affected.
    virtual void InterruptRead() {}
    virtual void ClearReadInterrupt() {}

    // Safe from any thread, once the session is closing. Ends every Read, Write and
    // ReadByteInterruptibly in progress at once (they return as if their timeouts had passed) and makes
    // every later one return at once; it cannot be undone.
    virtual void CancelTransfers() {}
};

// A mutex that is owned by the thread that took it and may be taken again by that thread, which
// then releases it as often.
class NYQ_CAPABILITY("mutex") Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    virtual ~Mutex() = default;

    // Waits up to `timeoutMs` (kWaitForever: without a limit; 0: not at all); true if now held.
    virtual bool Lock(uint32_t timeoutMs) NYQ_TRY_ACQUIRE(true) = 0;
    virtual void Unlock() NYQ_RELEASE() = 0;
};

// A thread started by Platform::StartThread. Destroying the object joins the thread unless it was
// detached.
class Thread {
  public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    virtual ~Thread() = default;

    // Waits until the thread's entry has returned.
    virtual void Join() = 0;
    // Lets the thread run to the end of its entry on its own: Join then returns at once and the object
    // may be destroyed while the thread still runs. The entry must not need the object.
    virtual void Detach() = 0;
    // The id that Platform::CurrentThreadId returns on this thread.
    virtual uint64_t Id() const = 0;
};

using ThreadEntry = void (*)(void* argument);

// Time as the session sees it: its fixed waits go through here so that tests can run them on a
// virtual clock.
class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual uint64_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// Causes of a failed open that the library finds itself, before or beside the system's own calls.
enum class OpenCause {
    kUnknownName,   // a port name that the library does not take
    kBadSettings,   // settings out of the library's ranges
    kNoMemory,      // the session or a lock could not be had
    kNoSerialLine,  // the device took no serial-line setting and the system gave no reason
};

// The table of operations of one backend.
class Platform {
  public:
    virtual ~Platform() = default;

    // Opens COMn (n counted from 1); null when the device cannot be opened.
    virtual std::unique_ptr<SerialDevice> OpenSerial(int portNumber) = 0;
    // Whether a port name that is not COMn names a device of this system by its path: an absolute path
    // on POSIX, "\\.\COMn" for any n on Windows; elsewhere such a name matches no port.
    virtual bool IsDevicePath(const char* /*portName*/) { return false; }
    // Opens a device that IsDevicePath accepted, exactly as OpenSerial opens COMn; null when it
    // cannot be opened.
    virtual std::unique_ptr<SerialDevice> OpenSerialPath(const std::string& /*path*/) { return nullptr; }
    // Whether the port name asks for a serial device server on the network ("rfc2217://HOST:PORT"),
    // well formed or not.
    virtual bool IsNetworkPortName(const char* portName) { return network::IsNetworkPortName(portName); }
    // Connects to the server that a network port name gives and negotiates the COM port with it; null
    // when that fails, with the cause in errno (POSIX) or the thread's last error (Windows): EINVAL
    // for a malformed name, ETIMEDOUT when the bound of the connection or the negotiation passes,
    // ECONNREFUSED, EHOSTUNREACH and the like as the system reports them.
    virtual std::unique_ptr<SerialDevice> OpenNetworkSerial(const std::string& /*portName*/) {
        return nullptr;
    }
    // Null when the system has no mutex to give.
    virtual std::unique_ptr<Mutex> NewMutex() = 0;
    // Runs `entry(argument)` on a new thread with the default stack size; null when none can be started.
    virtual std::unique_ptr<Thread> StartThread(ThreadEntry entry, void* argument) = 0;
    virtual uint64_t CurrentThreadId() = 0;
    // True when `id` is that of the calling thread; 0 names no thread.
    bool IsCurrentThread(uint64_t id) { return id != 0 && CurrentThreadId() == id; }
    virtual Clock& GetClock() = 0;

    // The calling thread's error code where the system's convention keeps a failed call's cause (POSIX:
    // errno; Win32: GetLastError). Every operation above that fails leaves its cause there, and its
    // clean-up (closing what it had opened, freeing) keeps it; NYQOpen hands it to the host. The
    // defaults are errno's.
    virtual int SystemError();
    virtual void SetSystemError(int code);
    // The system's code for a cause of the library's own.
    virtual int SystemErrorFor(OpenCause cause);
};

// The backend of the system the library was built for.
Platform& OsPlatform();

}  // namespace nyq::platform
