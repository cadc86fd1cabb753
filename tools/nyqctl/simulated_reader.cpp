// SPDX-License-Identifier: MIT
#include "simulated_reader.h"

namespace nyq::tool {

SimulatedReader::SimulatedReader(int portNumber) : line(platform.AttachNewLine(portNumber)), emulator(*line) {
    emulator.Attach();
}

void SimulatedReader::PresentFrame(const std::vector<uint8_t>& frame) {
    line->SendToHost(frame);
}

}  // namespace nyq::tool
