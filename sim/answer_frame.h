// SPDX-License-Identifier: MIT
// Answers as the reader frames them, for everything in the simulation that plays the reader.
#pragma once

#include <cstdint>
#include <vector>

namespace nyq::sim {

// STX, the 16-bit length (high byte first), `data` and the LRC.
std::vector<uint8_t> FrameAnswer(const std::vector<uint8_t>& data);

// The 6-byte status answer that carries `high` and `low`.
std::vector<uint8_t> StatusAnswer(uint8_t high, uint8_t low);

}  // namespace nyq::sim
