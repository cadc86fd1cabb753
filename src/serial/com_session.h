// SPDX-License-Identifier: MIT
// CComSession: the library's only contact with a COM port. It records no error code: every failure is a
// false or zero result, which the reader session turns into its codes. Its callers serialise its uses
// of the port (the session's port lock); the one lock of its own guards only the device's lifetime, so
// that Close and CancelTransfers may come from any thread while another is in a transfer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/guarded_mutex.h"
#include "platform/platform.h"
#include "serial/port_settings.h"

namespace nyq {

// Default timeouts, in milliseconds, that replace any value below 1 given to SetTimeouts.
constexpr int kDefaultSendTimeout = 400;
constexpr int kDefaultSendTotalTimeout = 1000;
constexpr int kDefaultReceiveTimeout = 500;
constexpr int kDefaultReceiveTotalTimeout = 1000;

// The two flags of Purge by name: the library discards pending input only, just before it writes.
constexpr bool kKeepOutput = false;
constexpr bool kClearInput = true;

// Receive and transmit queues asked for whenever settings are applied.
constexpr uint32_t kQueueSize = 1024;

// The longest that Close waits for a cancelled transfer to return before it lets go of the device.
constexpr uint32_t kDeviceReleaseWaitMs = 1000;

class CComSession {
  public:
    explicit CComSession(platform::Platform& platform);
    CComSession(const CComSession&) = delete;
    CComSession& operator=(const CComSession&) = delete;
    // The owner closes the port first; a device still held then is closed with the object, not leaked.
    virtual ~CComSession();

    // Stores the settings that the next Open applies; false, with nothing changed, if any is out of range.
    bool SetSettings(const PortSettings* settings);
    void GetSettings(PortSettings* settings) const;
    // Names the device that the next Open opens instead of the one of the stored port index (a path
    // that the platform accepted as a device path, or a network port name); empty for the port index
    // again. False, with
    // nothing changed, when the name cannot be stored.
    bool SetDevicePath(const char* path);

    // Opens the device for the stored port index, applies the stored settings and the default
    // timeouts. An open port is closed and opened again.
    bool Open();
    // From any thread. Cancels the transfers in progress (CancelTransfers), waits up to
    // kDeviceReleaseWaitMs for them to return, and closes the device: the port is free for the next
    // opener when this returns (also after that wait, unless a transfer ignored its cancel). Every use
    // after it fails as on a closed port.
    void Close();
    bool IsOpen() const;
    // From any thread: ends every transfer in progress at once and makes every later one return at once,
    // with nothing moved; for a session that is closing. It cannot be undone for this device.
    void CancelTransfers();

    // Return the bytes moved; 0 when the port is closed, the pointer null, the length below 1, or
    // the transfer failed.
    int Write(const void* data, int length);
    int Read(void* buffer, int length);
    // One byte, within the timeouts in force, unless InterruptRead ends the wait first: 1 or 0.
    int ReadByteInterruptibly(uint8_t* byte);
    // From any thread, while the port is open: ends a ReadByteInterruptibly in progress (or the next one,
    // until ClearReadInterrupt).
    void InterruptRead();
    void ClearReadInterrupt();

    // Applies the settings to the open port without storing them.
    bool Configure(const PortSettings* settings);

    // Write time per byte, write constant, read interval (also the read time per byte), read
    // constant; a value below 1 selects its default.
    bool SetTimeouts(int sendTimeout, int sendTotalTimeout, int receiveTimeout, int receiveTotalTimeout);
    // The same four values in the same order; null pointers are skipped.
    bool GetTimeouts(int* sendTimeout, int* sendTotalTimeout, int* receiveTimeout, int* receiveTotalTimeout);

    bool Purge(bool clearOutput, bool clearInput);
    // A negative level leaves the line as it is, 0 lowers it, any other value raises it.
    bool SetLines(int dtr, int rts);
    bool GetModemStatus(uint32_t* status);

  private:
    using Device = std::shared_ptr<platform::SerialDevice>;

    // The open device for the length of one use, or null: a Close meanwhile leaves it to that use.
    Device CurrentDevice() const;
    bool OpenPort();
    int WritePort(platform::SerialDevice& device, const void* data, int length);
    int ReadPort(platform::SerialDevice& device, void* buffer, int length);
    static int ReadOnce(platform::SerialDevice& device, uint8_t* buffer, int length, bool* failed);

    PortSettings portSettings;
    std::string devicePath;
    platform::Platform& platform;
    // Guards `portHandle` (not the device's own state): taken only to copy or replace it.
    mutable platform::GuardedMutex deviceLock;
    Device portHandle NYQ_GUARDED_BY(deviceLock);
};

}  // namespace nyq
