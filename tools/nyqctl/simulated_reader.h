// The reader that `nyqctl --sim` talks to: the reader emulator on a simulated line, with CTS raised,
// running in real time so that the session's waits and the watcher behave as on hardware.
#pragma once

#include <memory>

#include "sim_platform.h"
#include "sim_serial_line.h"

namespace nyq::tool {

class SimulatedReader {
  public:
    explicit SimulatedReader(int portNumber);
    SimulatedReader(const SimulatedReader&) = delete;
    SimulatedReader& operator=(const SimulatedReader&) = delete;
    ~SimulatedReader();

    platform::Platform& Platform() { return platform; }

  private:
    class Emulation;

    sim::SimPlatform platform;
    std::shared_ptr<sim::SimSerialLine> line;
    std::unique_ptr<Emulation> emulation;
};

}  // namespace nyq::tool
