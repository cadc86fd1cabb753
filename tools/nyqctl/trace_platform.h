// SPDX-License-Identifier: MIT
// --trace: a platform that hands everything to the one below it and writes what crosses each serial
// device to a stream (standard error): every byte written and read with a timestamp, the frames among
// them decoded, and the changes of RTS and CTS. It sits in the tool, below the session: the library
// itself prints nothing.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "trace_log.h"

namespace nyq::tool {

class TracePlatform final : public platform::Platform {
  public:
    // `below` and `log` must outlive this platform.
    TracePlatform(platform::Platform& below, TraceLog& log);

    std::unique_ptr<platform::SerialDevice> OpenSerial(int portNumber) override;
    bool IsDevicePath(const char* portName) override { return below.IsDevicePath(portName); }
    std::unique_ptr<platform::SerialDevice> OpenSerialPath(const std::string& path) override;
    std::unique_ptr<platform::Mutex> NewMutex() override { return below.NewMutex(); }
    std::unique_ptr<platform::Thread> StartThread(platform::ThreadEntry entry, void* argument) override {
        return below.StartThread(entry, argument);
    }
    uint64_t CurrentThreadId() override { return below.CurrentThreadId(); }
    platform::Clock& GetClock() override { return below.GetClock(); }
    int SystemError() override { return below.SystemError(); }
    void SetSystemError(int code) override { below.SetSystemError(code); }
    int SystemErrorFor(platform::OpenCause cause) override { return below.SystemErrorFor(cause); }

    void Line(const std::string& what) { log.Line(what); }

  private:
    std::unique_ptr<platform::SerialDevice> Traced(std::unique_ptr<platform::SerialDevice> device,
                                                   const std::string& name);

    platform::Platform& below;
    TraceLog& log;
};

// What a run of bytes that starts with STX says as a frame: a command frame (host to reader:
// "command 01h, 0 data bytes, LRC ok") or an answer frame (reader to host: "answer, 4 data bytes,
// LRC ok"); empty while the run is too short to be one. `consumed` receives the frame's length.
std::string DescribeFrame(const unsigned char* bytes, size_t length, bool fromHost, size_t* consumed);

}  // namespace nyq::tool
