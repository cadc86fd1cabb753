// SPDX-License-Identifier: MIT
// A session on a simulated line with the reader emulator on its far side, open and ready: the fixture
// of the command, configuration-word and emulator tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "reader_emulator.h"
#include "support/case_names.h"
#include "support/sim_session.h"

namespace nyq::testing {

using Bytes = std::vector<uint8_t>;

// The command frame of `command` with `data`, its LRC worked out here byte by byte.
inline Bytes CommandFrame(uint8_t command, const Bytes& data = {}) {
    Bytes frame;
    frame.reserve(data.size() + 5);
    for (const uint8_t byte : {uint8_t{0x02}, command, static_cast<uint8_t>(data.size() >> 8),
                               static_cast<uint8_t>(data.size())}) {
        frame.push_back(byte);
    }
    for (const uint8_t byte : data) {
        frame.push_back(byte);
    }
    uint8_t lrc = 0;
    for (uint8_t byte : frame) {
        lrc = static_cast<uint8_t>(lrc ^ byte);
    }
    frame.push_back(lrc);
    return frame;
}

// A request data block: the 16-bit length, high byte first, then the data.
inline Bytes DataBlock(const Bytes& data) {
    Bytes block;
    block.reserve(data.size() + 2);
    block.push_back(static_cast<uint8_t>(data.size() >> 8));
    block.push_back(static_cast<uint8_t>(data.size()));
    for (const uint8_t byte : data) {
        block.push_back(byte);
    }
    return block;
}

class EmulatedReader {
  public:
    // A read timeout of 300 ms: a read that gets nothing at all lasts 1300 ms on the virtual clock.
    static constexpr uint64_t kEmptyReadUs = 1300000;

    EmulatedReader() : emulator(*sim.line) {
        emulator.Attach();
        sim.Open(9600, 0, 300);
        sim.line->ClearHostBytes();
    }

    NYQHandle Handle() const { return sim.handle; }
    Bytes Sent() const { return sim.line->HostBytes(); }

    SimSession sim;
    sim::ReaderEmulator emulator;
};

// A table of cases, each run on a fresh emulated reader.
template <typename Case>
class EmulatedReaderTest : public ::testing::TestWithParam<Case> {
  protected:
    EmulatedReader reader;
};

}  // namespace nyq::testing
