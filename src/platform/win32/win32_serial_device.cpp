// SPDX-License-Identifier: MIT
#include "platform/win32/win32_serial_device.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "platform/mode_definition.h"
#include "platform/read_timer.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_module_api.h"
#include "platform/win32/win32_tick_count.h"

namespace nyq::platform {
namespace {

// "\\.\COM99" and its terminator: the device namespace form also reaches COM10 and above, which the
// plain "COMn" form does not.
constexpr int kDeviceNameSize = 10;
// The digits of the number in a "\\.\COMn" that the host names.
constexpr size_t kMaxComDigits = 4;

// A wait for one byte that another thread may end goes in reads of this length, each followed by a look
// at the interrupt: a thread that wants the port waits at most about this long for the wait to end.
constexpr win32::DWORD kReadSliceMs = 5;

// CancelIoEx, which systems before Vista lack: looked up once at run time, null where it is missing. A
// transfer in progress there ends only by its timeouts; every later one ends at its start.
using CancelIoExFunction = win32::BOOL(__stdcall*)(win32::HANDLE file, win32::OVERLAPPED* overlapped);

CancelIoExFunction CancelIoExOfTheSystem() {
    static const CancelIoExFunction function = [] {
        win32::HINSTANCE kernel = win32::GetModuleHandleA("kernel32.dll");
        return kernel == nullptr
                   ? nullptr
                   : reinterpret_cast<CancelIoExFunction>(win32::GetProcAddress(kernel, "CancelIoEx"));
    }();
    return function;
}

// A cancel goes on asking the system to end the transfers in progress for this long, in 1 ms steps: a
// transfer that had just looked at the flag when the cancel came still meets one of the requests.
constexpr int kCancelRequests = 50;

void CloseKeepingLastError(win32::HANDLE handle) {
    const win32::DWORD cause = win32::GetLastError();
    win32::CloseHandle(handle);
    win32::SetLastError(cause);
}

CommTimeouts FromNative(const win32::COMMTIMEOUTS& native) {
    CommTimeouts timeouts;
    timeouts.readIntervalTimeout = native.ReadIntervalTimeout;
    timeouts.readTotalTimeoutMultiplier = native.ReadTotalTimeoutMultiplier;
    timeouts.readTotalTimeoutConstant = native.ReadTotalTimeoutConstant;
    timeouts.writeTotalTimeoutMultiplier = native.WriteTotalTimeoutMultiplier;
    timeouts.writeTotalTimeoutConstant = native.WriteTotalTimeoutConstant;
    return timeouts;
}

class Win32SerialDevice final : public SerialDevice {
  public:
    explicit Win32SerialDevice(win32::HANDLE handle) : handle(handle) {}
    // The cause of a failure that led here stays the thread's last error.
    ~Win32SerialDevice() override { CloseKeepingLastError(handle); }

    bool SetupQueues(uint32_t receiveQueue, uint32_t transmitQueue) override {
        return win32::SetupComm(handle, receiveQueue, transmitQueue) != win32::kFalse;
    }

    bool ApplyLineSettings(const LineSettings& settings) override {
        char definition[kModeDefinitionSize];
        if (!IsSupported(settings) || !FormatModeDefinition(settings, definition)) {
            win32::SetLastError(win32::kErrorInvalidParameter);
            return false;
        }
        // BuildCommDCBA changes only what the text names, so whatever it leaves stays zero rather than
        // inheriting the port's previous state.
        win32::DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (win32::BuildCommDCBA(definition, &dcb) == win32::kFalse) {
            return false;
        }
        // What the text cannot say: transfers are binary, and the flow-control characters differ
        // from each other, without which a serial driver refuses the whole block.
        dcb.flags |= win32::kDcbBinary;
        dcb.XonChar = win32::kXonChar;
        dcb.XoffChar = win32::kXoffChar;
        return win32::SetCommState(handle, &dcb) != win32::kFalse;
    }

    bool SetTimeouts(const CommTimeouts& timeouts) override {
        win32::COMMTIMEOUTS native{};
        native.ReadIntervalTimeout = timeouts.readIntervalTimeout;
        native.ReadTotalTimeoutMultiplier = timeouts.readTotalTimeoutMultiplier;
        native.ReadTotalTimeoutConstant = timeouts.readTotalTimeoutConstant;
        native.WriteTotalTimeoutMultiplier = timeouts.writeTotalTimeoutMultiplier;
        native.WriteTotalTimeoutConstant = timeouts.writeTotalTimeoutConstant;
        return win32::SetCommTimeouts(handle, &native) != win32::kFalse;
    }

    bool GetTimeouts(CommTimeouts* timeouts) override {
        win32::COMMTIMEOUTS native{};
        if (timeouts == nullptr || win32::GetCommTimeouts(handle, &native) == win32::kFalse) {
            return false;
        }
        *timeouts = FromNative(native);
        return true;
    }

    bool Purge(uint32_t flags) override { return win32::PurgeComm(handle, flags) != win32::kFalse; }

    bool EscapeFunction(LineFunction function) override {
        return win32::EscapeCommFunction(handle, static_cast<win32::DWORD>(function)) != win32::kFalse;
    }

    bool GetModemStatus(uint32_t* status) override {
        win32::DWORD bits = 0;
        if (status == nullptr || win32::GetCommModemStatus(handle, &bits) == win32::kFalse) {
            return false;
        }
        *status = bits;
        return true;
    }

    // A transfer that a cancel ended reports what it moved before, as one whose timeouts passed.
    bool Read(void* buffer, uint32_t length, uint32_t* transferred) override {
        win32::DWORD count = 0;
        const Busy busy(*this);
        const bool ok =
            cancelled.load() || win32::ReadFile(handle, buffer, length, &count, nullptr) != win32::kFalse;
        *transferred = count;
        return ok || cancelled.load();
    }

    bool Write(const void* data, uint32_t length, uint32_t* transferred) override {
        win32::DWORD count = 0;
        const Busy busy(*this);
        const bool ok =
            cancelled.load() || win32::WriteFile(handle, data, length, &count, nullptr) != win32::kFalse;
        *transferred = count;
        return ok || cancelled.load();
    }

    void CancelTransfers() override {
        cancelled = true;
        const CancelIoExFunction cancelIo = CancelIoExOfTheSystem();
        for (int request = 0; cancelIo != nullptr && busyTransfers.load() > 0 && request < kCancelRequests;
             ++request) {
            (void)cancelIo(handle, nullptr);
            win32::Sleep(1);
        }
    }

    // The handle is synchronous, so a read in progress cannot be cut short from outside: the wait goes in
    // short slices instead, as long in all as the timeouts in force allow one byte, and the interrupt is
    // looked at between them. A byte is taken by one slice's read or stays in the driver's queue.
    bool ReadByteInterruptibly(uint8_t* byte, uint32_t* transferred) override {
        if (cancelled.load()) {
            *transferred = 0;
            return true;
        }
        win32::COMMTIMEOUTS inForce{};
        if (win32::GetCommTimeouts(handle, &inForce) == win32::kFalse) {
            return Read(byte, 1, transferred);
        }
        const ReadTimer timer(FromNative(inForce), 1, win32::TickCount64());
        win32::COMMTIMEOUTS slice = inForce;
        slice.ReadIntervalTimeout = 0;
        slice.ReadTotalTimeoutMultiplier = 0;
        slice.ReadTotalTimeoutConstant = kReadSliceMs;
        if (timer.ReturnsWithWhatIsThere(0) || win32::SetCommTimeouts(handle, &slice) == win32::kFalse) {
            return Read(byte, 1, transferred);
        }
        const uint64_t deadline = timer.Deadline(0, 0);
        bool ok = true;
        *transferred = 0;
        while (!interrupted.load() && !cancelled.load()) {
            win32::DWORD count = 0;
            if (win32::ReadFile(handle, byte, 1, &count, nullptr) == win32::kFalse) {
                ok = false;
                break;
            }
            if (count == 1) {
                *transferred = 1;
                break;
            }
            if (win32::TickCount64() >= deadline) {
                break;
            }
        }
        (void)win32::SetCommTimeouts(handle, &inForce);
        return ok;
    }

    void InterruptRead() override { interrupted = true; }
    void ClearReadInterrupt() override { interrupted = false; }

  private:
    // Counts a transfer in progress for the cancel.
    class Busy {
      public:
        explicit Busy(Win32SerialDevice& device) : device(device) { device.busyTransfers.fetch_add(1); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        ~Busy() { device.busyTransfers.fetch_sub(1); }

      private:
        Win32SerialDevice& device;
    };

    win32::HANDLE handle;
    std::atomic<bool> interrupted{false};
    std::atomic<bool> cancelled{false};
    std::atomic<int> busyTransfers{0};
};

}  // namespace

std::unique_ptr<SerialDevice> OpenWin32SerialDevice(int portNumber) {
    char deviceName[kDeviceNameSize];
    const int length = std::snprintf(deviceName, sizeof deviceName, "\\\\.\\COM%d", portNumber);
    if (portNumber < 1 || length < 0 || length >= kDeviceNameSize) {
        win32::SetLastError(win32::kErrorInvalidName);
        return nullptr;
    }
    return OpenWin32SerialDeviceNamed(deviceName);
}

bool IsComDeviceName(const char* name) {
    static constexpr char kPrefix[] = "\\\\.\\COM";
    if (name == nullptr) {
        return false;
    }
    for (size_t i = 0; i + 1 < sizeof kPrefix; ++i) {
        const char c = name[i] >= 'a' && name[i] <= 'z' ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
        if (c != kPrefix[i]) {
            return false;
        }
    }
    const char* digits = name + sizeof kPrefix - 1;
    // COM1 and up, without a leading zero, in at most four digits (the system numbers ports to 256 and
    // a little beyond).
    size_t count = 0;
    while (digits[count] >= '0' && digits[count] <= '9') {
        ++count;
    }
    return count >= 1 && count <= kMaxComDigits && digits[count] == '\0' && digits[0] != '0';
}

std::unique_ptr<SerialDevice> OpenWin32SerialDeviceNamed(const char* deviceName) {
    win32::HANDLE handle = win32::CreateFileA(deviceName, win32::kGenericRead | win32::kGenericWrite,
                                              win32::kFileShareRead | win32::kFileShareWrite, nullptr,
                                              win32::kOpenExisting, 0, nullptr);
    if (win32::IsInvalidHandleValue(handle)) {
        return nullptr;
    }
    auto* device = new (std::nothrow) Win32SerialDevice(handle);
    if (device == nullptr) {
        win32::CloseHandle(handle);
        win32::SetLastError(win32::kErrorNotEnoughMemory);
        return nullptr;
    }
    return std::unique_ptr<SerialDevice>(device);
}

}  // namespace nyq::platform
