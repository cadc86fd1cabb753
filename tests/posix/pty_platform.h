// SPDX-License-Identifier: MIT
// The system's own backend with the test's pty behind COM3, for the tests that run whole sessions on a
// pseudo-terminal.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/posix/posix_serial_device.h"

namespace nyq::testing {

class PtyPlatform final : public platform::Platform {
  public:
    explicit PtyPlatform(std::string slavePath) : slavePath(std::move(slavePath)) {}

    std::unique_ptr<platform::SerialDevice> OpenSerial(int portNumber) override {
        ++opens;
        return portNumber == 3 ? platform::OpenPosixSerialDevice(slavePath) : nullptr;
    }
    std::unique_ptr<platform::Mutex> NewMutex() override { return platform::OsPlatform().NewMutex(); }
    std::unique_ptr<platform::Thread> StartThread(platform::ThreadEntry entry, void* argument) override {
        return platform::OsPlatform().StartThread(entry, argument);
    }
    uint64_t CurrentThreadId() override { return platform::OsPlatform().CurrentThreadId(); }
    platform::Clock& GetClock() override { return platform::OsPlatform().GetClock(); }

    int opens = 0;

  private:
    std::string slavePath;
};

}  // namespace nyq::testing
