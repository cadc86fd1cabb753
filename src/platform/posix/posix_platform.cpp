// SPDX-License-Identifier: MIT
// The POSIX table of operations: the C++ standard library's threads, mutexes and clock, and the tty
// backend for the COM ports.
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "platform/platform.h"
#include "platform/posix/posix_network_socket.h"
#include "platform/posix/posix_serial_device.h"
#include "platform/posix/posix_timed_transfer.h"

#if defined(__SANITIZE_THREAD__)
#define NYQ_UNDER_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NYQ_UNDER_THREAD_SANITIZER 1
#endif
#endif
#ifndef NYQ_UNDER_THREAD_SANITIZER
#define NYQ_UNDER_THREAD_SANITIZER 0
#endif

namespace nyq::platform {
namespace {

class PosixMutex final : public Mutex {
  public:
    bool Lock(uint32_t timeoutMs) override {
        if (timeoutMs == kWaitForever) {
            mutex.lock();
            return true;
        }
        if (timeoutMs == 0) {
            return mutex.try_lock();
        }
#if NYQ_UNDER_THREAD_SANITIZER
        // The thread checker cannot see a lock taken with a monotonic deadline (pthread_mutex_clocklock);
        // one on the system clock goes through pthread_mutex_timedlock, which it follows.
        return mutex.try_lock_until(std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs));
#else
        return mutex.try_lock_for(std::chrono::milliseconds(timeoutMs));
#endif
    }
    void Unlock() override {
        mutex.unlock();
    }

  private:
    std::recursive_timed_mutex mutex;
};

uint64_t IdOf(std::thread::id id) {
    return static_cast<uint64_t>(std::hash<std::thread::id>{}(id));
}

class PosixThread final : public Thread {
  public:
    PosixThread(ThreadEntry entry, void* argument) : thread(entry, argument), id(IdOf(thread.get_id())) {}
    ~PosixThread() override {
        if (thread.joinable()) {
            thread.join();
        }
    }
    void Join() override {
        if (thread.joinable()) {
            thread.join();
        }
    }
    void Detach() override {
        if (thread.joinable()) {
            thread.detach();
        }
    }
    uint64_t Id() const override { return id; }

  private:
    std::thread thread;
    uint64_t id;
};

class SteadyClock final : public Clock {
  public:
    // The clock the serial device counts its deadlines in.
    uint64_t NowMs() override { return MonotonicMs(); }
    void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

class PosixPlatform final : public Platform {
  public:
    std::unique_ptr<SerialDevice> OpenSerial(int portNumber) override {
        return OpenPosixSerialDevice(DevicePathForPort(portNumber));
    }
    // USB-serial adapters and the stable names udev gives them (/dev/ttyUSB0, /dev/serial/by-id/...)
    // have no COMn; an absolute path reaches them, and any other tty, with the same open.
    bool IsDevicePath(const char* portName) override { return portName != nullptr && portName[0] == '/'; }
    std::unique_ptr<SerialDevice> OpenSerialPath(const std::string& path) override {
        return OpenNamedPosixSerialDevice(path);
    }
    std::unique_ptr<SerialDevice> OpenNetworkSerial(const std::string& portName) override {
        return OpenPosixNetworkSerialDevice(portName, *this);
    }
    std::unique_ptr<Mutex> NewMutex() override {
        std::unique_ptr<Mutex> mutex(new (std::nothrow) PosixMutex());
        if (!mutex) {
            errno = ENOMEM;
        }
        return mutex;
    }
    std::unique_ptr<Thread> StartThread(ThreadEntry entry, void* argument) override {
        try {
            return std::make_unique<PosixThread>(entry, argument);
        } catch (...) {
            return nullptr;
        }
    }
    uint64_t CurrentThreadId() override { return IdOf(std::this_thread::get_id()); }
    Clock& GetClock() override { return clock; }

  private:
    SteadyClock clock;
};

}  // namespace

Platform& OsPlatform() {
    static PosixPlatform platform;
    return platform;
}

}  // namespace nyq::platform
