// SPDX-License-Identifier: MIT
// The reader that `nyqctl --sim` talks to: the reader emulator on a simulated line, running in real
// time so that the session's waits and the watcher behave as on hardware.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "reader_emulator.h"
#include "sim_platform.h"
#include "sim_serial_line.h"

namespace nyq::tool {

class SimulatedReader {
  public:
    explicit SimulatedReader(int portNumber);
    SimulatedReader(const SimulatedReader&) = delete;
    SimulatedReader& operator=(const SimulatedReader&) = delete;

    platform::Platform& Platform() { return platform; }
    // The reader sends a frame of its own accord, as it does when a card is presented.
    void PresentFrame(const std::vector<uint8_t>& frame);
    // A reader that is not ready holds CTS low.
    void SetReady(bool ready) { emulator.SetReady(ready); }
    // What takes the firmware download over (not owned; null: download starts are refused).
    void SetDownloadMode(sim::DownloadMode* mode) { emulator.SetDownloadMode(mode); }

  private:
    sim::SimPlatform platform;
    std::shared_ptr<sim::SimSerialLine> line;
    // Last, so that it lets go of the line while the line is still there.
    sim::ReaderEmulator emulator;
};

}  // namespace nyq::tool
