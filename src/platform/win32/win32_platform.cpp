// SPDX-License-Identifier: MIT
// The Win32 table of operations: kernel mutexes and threads, the tick counter, and the COM devices.
// Kernel objects rather than <mutex>/<thread>: they are what the library's locks are defined by
// (owned, re-entrant, timed, abandoned when the owner dies), and the MinGW runtimes built for the
// win32 thread model do not provide the standard ones.
#include <new>

#include "platform/platform.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_module_api.h"
#include "platform/win32/win32_network_socket.h"
#include "platform/win32/win32_serial_device.h"
#include "platform/win32/win32_tick_count.h"

namespace nyq::platform {
namespace {

class Win32Mutex final : public Mutex {
  public:
    explicit Win32Mutex(win32::HANDLE handle) : handle(handle) {}
    // A failed open releases its locks after its cause was set: the cause stays the last error.
    ~Win32Mutex() override {
        const win32::DWORD cause = win32::GetLastError();
        win32::CloseHandle(handle);
        win32::SetLastError(cause);
    }

    bool Lock(uint32_t timeoutMs) override {
        const win32::DWORD result = win32::WaitForSingleObject(handle, timeoutMs);
        // A mutex whose owner ended without releasing it passes to the waiter, which then holds it.
        return result == win32::kWaitObject0 || result == win32::kWaitAbandoned;
    }
    void Unlock() override { win32::ReleaseMutex(handle); }

  private:
    win32::HANDLE handle;
};
static_assert(kWaitForever == win32::kInfinite, "the platform's endless wait is the Win32 one");

class Win32Thread final : public Thread {
  public:
    ~Win32Thread() override {
        if (handle != nullptr) {
            Join();
            win32::CloseHandle(handle);
        }
    }

    // The new thread gets its entry and argument in a block of its own, so that it never needs this
    // object, which a detach may destroy before the thread has even begun. It also gets a reference of
    // the module that holds this code, taken here before it starts and given back as it exits: a host
    // may unload the library while the thread still runs (a callback of the host that a close left
    // running), and the code the thread returns to must stay mapped until it has left it.
    bool Start(ThreadEntry entry, void* argument) {
        auto* start = new (std::nothrow) StartBlock{entry, argument, nullptr};
        if (start == nullptr) {
            return false;
        }
        if (win32::GetModuleHandleExA(win32::kGetModuleHandleExFromAddress,
                                      reinterpret_cast<const char*>(&Run), &start->module) == win32::kFalse) {
            start->module = nullptr;
        }
        handle = win32::CreateThread(nullptr, 0, &Run, start, 0, &id);
        if (handle == nullptr) {
            if (start->module != nullptr) {
                (void)win32::FreeLibrary(start->module);
            }
            delete start;
            return false;
        }
        return true;
    }
    void Join() override {
        // A thread that waited for its own end would wait forever.
        if (!joined && win32::GetCurrentThreadId() != id) {
            win32::WaitForSingleObject(handle, win32::kInfinite);
            joined = true;
        }
    }
    void Detach() override { joined = true; }
    uint64_t Id() const override { return id; }

  private:
    struct StartBlock {
        ThreadEntry entry;
        void* argument;
        win32::HINSTANCE module;
    };

    static win32::DWORD __stdcall Run(void* block) {
        const StartBlock start = *static_cast<StartBlock*>(block);
        delete static_cast<StartBlock*>(block);
        start.entry(start.argument);
        if (start.module != nullptr) {
            // Returns nowhere: the module may be unmapped the moment its last reference is gone.
            win32::FreeLibraryAndExitThread(start.module, 0);
        }
        return 0;
    }

    win32::HANDLE handle = nullptr;
    win32::DWORD id = 0;
    bool joined = false;
};

class TickClock final : public Clock {
  public:
    uint64_t NowMs() override { return win32::TickCount64(); }
    void SleepMs(uint32_t ms) override { win32::Sleep(ms); }
};

class Win32Platform final : public Platform {
  public:
    std::unique_ptr<SerialDevice> OpenSerial(int portNumber) override {
        return OpenWin32SerialDevice(portNumber);
    }
    bool IsDevicePath(const char* portName) override { return IsComDeviceName(portName); }
    std::unique_ptr<SerialDevice> OpenSerialPath(const std::string& path) override {
        return OpenWin32SerialDeviceNamed(path.c_str());
    }
    // Winsock is loaded only here, when a network name is opened.
    std::unique_ptr<SerialDevice> OpenNetworkSerial(const std::string& portName) override {
        return OpenWin32NetworkSerialDevice(portName, *this);
    }

    std::unique_ptr<Mutex> NewMutex() override {
        win32::HANDLE handle = win32::CreateMutexA(nullptr, win32::kFalse, nullptr);
        if (handle == nullptr) {
            return nullptr;
        }
        auto* mutex = new (std::nothrow) Win32Mutex(handle);
        if (mutex == nullptr) {
            win32::CloseHandle(handle);
            win32::SetLastError(win32::kErrorNotEnoughMemory);
        }
        return std::unique_ptr<Mutex>(mutex);
    }

    std::unique_ptr<Thread> StartThread(ThreadEntry entry, void* argument) override {
        std::unique_ptr<Win32Thread> thread(new (std::nothrow) Win32Thread());
        if (!thread || !thread->Start(entry, argument)) {
            return nullptr;
        }
        return thread;
    }

    uint64_t CurrentThreadId() override { return win32::GetCurrentThreadId(); }
    Clock& GetClock() override { return clock; }

    // Windows keeps a failed call's cause as the thread's last error.
    int SystemError() override { return static_cast<int>(win32::GetLastError()); }
    void SetSystemError(int code) override { win32::SetLastError(static_cast<win32::DWORD>(code)); }
    int SystemErrorFor(OpenCause cause) override {
        switch (cause) {
            case OpenCause::kUnknownName:
                return static_cast<int>(win32::kErrorInvalidName);
            case OpenCause::kBadSettings:
                return static_cast<int>(win32::kErrorInvalidParameter);
            case OpenCause::kNoMemory:
                return static_cast<int>(win32::kErrorNotEnoughMemory);
            case OpenCause::kNoSerialLine:
                return static_cast<int>(win32::kErrorInvalidFunction);
        }
        return static_cast<int>(win32::kErrorInvalidParameter);
    }

  private:
    TickClock clock;
};

}  // namespace

Platform& OsPlatform() {
    static Win32Platform platform;
    return platform;
}

}  // namespace nyq::platform
