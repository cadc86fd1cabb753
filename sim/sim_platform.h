// SPDX-License-Identifier: MIT
// A platform whose COM ports are simulated lines: tests and tools open readers on it through the
// same session code that runs on the system's own ports. Threads and mutexes are the system's; the
// clock is virtual when the platform is given a VirtualClock.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/platform.h"
#include "sim_serial_line.h"
#include "virtual_clock.h"

namespace nyq::sim {

class SimPlatform final : public platform::Platform {
  public:
    // Null: real time. The clock, when given, must outlive the platform.
    explicit SimPlatform(VirtualClock* virtualClock = nullptr);

    // Puts `line` behind COMn (n counted from 1); a COMn with no line cannot be opened.
    void Attach(int portNumber, std::shared_ptr<SimSerialLine> line);
    // A new line on the platform's clock, attached to COMn.
    std::shared_ptr<SimSerialLine> AttachNewLine(int portNumber);

    // How often any COM device was asked for, opened or not.
    int OpenAttempts() const;
    // Makes the next `count` NewMutex calls fail, as a system out of handles would.
    void FailNextMutexes(int count);
    void FailNextThreads(int count);
    // Threads started through the platform whose entry has not returned yet. A thread that a close left
    // in a callback of the host ends after the close; the platform must outlive it.
    int RunningThreads() const { return runningThreads.load(); }
    // Called on the locking thread each time it comes for a mutex that the platform made, before it waits:
    // a test may hold a thread there, at the one moment between two uses of a lock that no device call
    // can reach. An empty hook ends it.
    void SetLockHook(std::function<void()> hook);
    // Runs the hook, if there is one.
    void BeforeLock();

    std::unique_ptr<platform::SerialDevice> OpenSerial(int portNumber) override;
    std::unique_ptr<platform::Mutex> NewMutex() override;
    std::unique_ptr<platform::Thread> StartThread(platform::ThreadEntry entry, void* argument) override;
    uint64_t CurrentThreadId() override;
    platform::Clock& GetClock() override;

  private:
    VirtualClock* virtualClock;
    mutable std::mutex mutex;
    std::map<int, std::shared_ptr<SimSerialLine>> lines;
    int openAttempts = 0;
    int mutexFailures = 0;
    int threadFailures = 0;
    std::atomic<bool> hooked{false};
    std::atomic<int> runningThreads{0};
    std::shared_ptr<const std::function<void()>> lockHook;
};

}  // namespace nyq::sim
