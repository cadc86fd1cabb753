// SPDX-License-Identifier: MIT
#include "sim_platform.h"

#include <cerrno>
#include <new>
#include <utility>

namespace nyq::sim {
namespace {

// A mutex of the system that lets the platform's lock hook run before each wait for it.
class HookedMutex final : public platform::Mutex {
  public:
    HookedMutex(SimPlatform& platform, std::unique_ptr<platform::Mutex> mutex)
        : platform(platform), mutex(std::move(mutex)) {}
    bool Lock(uint32_t timeoutMs) override {
        platform.BeforeLock();
        return mutex->Lock(timeoutMs);
    }
    void Unlock() override { mutex->Unlock(); }

  private:
    SimPlatform& platform;
    std::unique_ptr<platform::Mutex> mutex;
};

}  // namespace

SimPlatform::SimPlatform(VirtualClock* virtualClock) : virtualClock(virtualClock) {}

void SimPlatform::Attach(int portNumber, std::shared_ptr<SimSerialLine> line) {
    std::lock_guard<std::mutex> guard(mutex);
    lines[portNumber] = std::move(line);
}

std::shared_ptr<SimSerialLine> SimPlatform::AttachNewLine(int portNumber) {
    auto line = std::make_shared<SimSerialLine>(virtualClock);
    Attach(portNumber, line);
    return line;
}

int SimPlatform::OpenAttempts() const {
    std::lock_guard<std::mutex> guard(mutex);
    return openAttempts;
}

void SimPlatform::FailNextMutexes(int count) {
    std::lock_guard<std::mutex> guard(mutex);
    mutexFailures = count;
}

void SimPlatform::FailNextThreads(int count) {
    std::lock_guard<std::mutex> guard(mutex);
    threadFailures = count;
}

std::unique_ptr<platform::SerialDevice> SimPlatform::OpenSerial(int portNumber) {
    std::shared_ptr<SimSerialLine> line;
    {
        std::lock_guard<std::mutex> guard(mutex);
        ++openAttempts;
        const auto found = lines.find(portNumber);
        if (found == lines.end()) {
            // The simulated platform keeps its causes in errno (Platform's default convention).
            errno = ENOENT;
            return nullptr;
        }
        line = found->second;
    }
    return line->OpenDevice();
}

std::unique_ptr<platform::Mutex> SimPlatform::NewMutex() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (mutexFailures > 0) {
            --mutexFailures;
            errno = ENOMEM;
            return nullptr;
        }
    }
    std::unique_ptr<platform::Mutex> mutex = platform::OsPlatform().NewMutex();
    if (!mutex) {
        return nullptr;
    }
    return std::unique_ptr<platform::Mutex>(new (std::nothrow) HookedMutex(*this, std::move(mutex)));
}

void SimPlatform::SetLockHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(mutex);
    lockHook = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
    hooked = lockHook != nullptr;
}

void SimPlatform::BeforeLock() {
    if (!hooked.load()) {
        return;
    }
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::lock_guard<std::mutex> guard(mutex);
        hook = lockHook;
    }
    if (hook) {
        (*hook)();
    }
}

std::unique_ptr<platform::Thread> SimPlatform::StartThread(platform::ThreadEntry entry, void* argument) {
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (threadFailures > 0) {
            --threadFailures;
            return nullptr;
        }
    }
    // The entry runs inside a block of the platform's own, so that the count drops when it returns.
    struct Counted {
        std::atomic<int>* running;
        platform::ThreadEntry entry;
        void* argument;
        static void Run(void* block) {
            const Counted counted = *static_cast<Counted*>(block);
            delete static_cast<Counted*>(block);
            counted.entry(counted.argument);
            counted.running->fetch_sub(1);  // the thread touches nothing of the platform after this
        }
    };
    auto* counted = new (std::nothrow) Counted{&runningThreads, entry, argument};
    if (counted == nullptr) {
        return nullptr;
    }
    runningThreads.fetch_add(1);
    std::unique_ptr<platform::Thread> thread = platform::OsPlatform().StartThread(&Counted::Run, counted);
    if (!thread) {
        runningThreads.fetch_sub(1);
        delete counted;
    }
    return thread;
}

uint64_t SimPlatform::CurrentThreadId() {
    return platform::OsPlatform().CurrentThreadId();
}

platform::Clock& SimPlatform::GetClock() {
    if (virtualClock != nullptr) {
        return *virtualClock;
    }
    return platform::OsPlatform().GetClock();
}

}  // namespace nyq::sim
