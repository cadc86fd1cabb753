// SPDX-License-Identifier: MIT
// Where nyqctl's reader lives and how it is opened. A port on its own is opened with NYQOpen, as any
// host opens it. The reader emulator of --sim and the byte trace of --trace sit below the session, as
// platforms of their own under the library's internal open: this is the one place where nyqctl reaches
// below the public interface.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "NYQLib.h"

namespace nyq::tool {

class SimulatedReader;
class TraceLog;
class TracePlatform;

struct OpenRequest {
    std::string portName;  // COM1 to COM10, or (on POSIX) an absolute device path
    int baudRate = 9600;
    int parity = NYQ_PARITY_NONE;
    int readTimeout = 1000;
    bool simulated = false;     // the reader emulator behind COMn, in real time
    TraceLog* trace = nullptr;  // where every byte on the port is written, or null
};

// A reader as the request asks for it; destroying the connection closes the session (NYQClose) before
// what lies below it goes.
class ReaderConnection {
  public:
    explicit ReaderConnection(const OpenRequest& request);
    ReaderConnection(const ReaderConnection&) = delete;
    ReaderConnection& operator=(const ReaderConnection&) = delete;
    ~ReaderConnection();

    // Null when the library refused the open.
    NYQHandle Handle() const { return handle; }
    // The emulated reader, or null on a real port.
    SimulatedReader* Simulator() const { return simulator.get(); }

  private:
    std::unique_ptr<SimulatedReader> simulator;
    std::unique_ptr<TracePlatform> tracer;
    NYQHandle handle = nullptr;
};

// 1 for COM1 up to 10 for COM10, as the library matches the names; 0 for any other name.
int ComPortNumber(const std::string& portName);

}  // namespace nyq::tool
