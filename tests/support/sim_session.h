// SPDX-License-Identifier: MIT
// A reader session on a simulated line behind COM3, on a virtual clock, as most tests want it: the
// session's fixed waits cost no real time and the line is there to script and to inspect.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "NYQLib.h"
#include "session/reader_open.h"
#include "sim_platform.h"
#include "sim_serial_line.h"
#include "virtual_clock.h"

namespace nyq::testing {

class SimSession {
  public:
    static constexpr int kPortNumber = 3;

    SimSession() : platform(&clock), line(platform.AttachNewLine(kPortNumber)) {}
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;
    // A thread that a close left in a callback may still be on its way out of the session: the platform
    // and the line stay until it has gone.
    ~SimSession() {
        Close();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (platform.RunningThreads() != 0 && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Opens "COM3"; the handle is null when the open failed.
    NYQHandle Open(int baudRate = 9600, int parity = 0, int readTimeout = 300) {
        handle = ToHandle(OpenReader("COM3", baudRate, parity, readTimeout, platform));
        return handle;
    }
    void Close() {
        if (handle != nullptr) {
            NYQClose(handle);
            handle = nullptr;
        }
    }
    CNYQ& Session() { return *FromHandle(handle); }

    sim::VirtualClock clock;
    sim::SimPlatform platform;
    std::shared_ptr<sim::SimSerialLine> line;
    NYQHandle handle = nullptr;
};

}  // namespace nyq::testing
