// SPDX-License-Identifier: MIT
// A card reader on a pseudo-terminal for the benchmarks that run the library's own POSIX backend: a
// thread on the master side answers every 5-byte command frame at once with the status answer 90h 00h,
// and COM3 of the platform below opens the slave. A pty has no modem lines, so the platform's device
// makes their calls as usual and, whatever the pty says, reports CTS on and RTS changes as done.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "pty/pseudo_terminal.h"

namespace nyq::bench {

class PtyReader {
  public:
    PtyReader();
    PtyReader(const PtyReader&) = delete;
    PtyReader& operator=(const PtyReader&) = delete;
    ~PtyReader();

    bool IsOpen() const { return pty.IsOpen(); }
    const std::string& SlavePath() const { return pty.SlavePath(); }
    // Commands answered so far.
    long Answered() const { return answered.load(); }

  private:
    void Answer();

    sim::PseudoTerminal pty;
    std::atomic<bool> stop{false};
    std::atomic<long> answered{0};
    std::thread responder;
};

// The system's backend with the pty behind COM3.
class PtyPlatform final : public platform::Platform {
  public:
    explicit PtyPlatform(std::string slavePath) : slavePath(std::move(slavePath)) {}

    std::unique_ptr<platform::SerialDevice> OpenSerial(int portNumber) override;
    std::unique_ptr<platform::Mutex> NewMutex() override { return platform::OsPlatform().NewMutex(); }
    std::unique_ptr<platform::Thread> StartThread(platform::ThreadEntry entry, void* argument) override {
        return platform::OsPlatform().StartThread(entry, argument);
    }
    uint64_t CurrentThreadId() override { return platform::OsPlatform().CurrentThreadId(); }
    platform::Clock& GetClock() override { return platform::OsPlatform().GetClock(); }

  private:
    std::string slavePath;
};

// The status answer that the reader gives to every command.
constexpr unsigned char kStatusAnswer[6] = {0x02, 0x00, 0x02, 0x90, 0x00, 0x90};
constexpr int kCommandFrameSize = 5;

}  // namespace nyq::bench
