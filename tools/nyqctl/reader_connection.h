// Where nyqctl's reader lives: a system COM port, a tty named by path, or the built-in reader
// emulator on a simulated line. The connection owns the platform that the session is opened on.
#pragma once

#include <memory>
#include <string>

#include "NYQLib.h"
#include "platform/platform.h"

namespace nyq::tool {

class SimulatedReader;

class ReaderConnection {
  public:
    virtual ~ReaderConnection() = default;
    virtual platform::Platform& Platform() = 0;
    // The emulated reader, or null on a real port.
    virtual SimulatedReader* Simulator() { return nullptr; }
};

std::unique_ptr<ReaderConnection> SystemPortConnection();
// Every COMn opens `devicePath`.
std::unique_ptr<ReaderConnection> DevicePathConnection(const std::string& devicePath);
// The reader emulator behind COMn, in real time.
std::unique_ptr<ReaderConnection> SimulatedReaderConnection(int portNumber);

}  // namespace nyq::tool
