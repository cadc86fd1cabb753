// SPDX-License-Identifier: MIT
// The far end of a simulated serial line: whatever plays the reader there (a scripted test peer, the
// reader emulator) sees the host's bytes and line changes through this interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nyq::sim {

class SimSerialLine;

class ReaderSide {
  public:
    virtual ~ReaderSide() = default;

    // The host wrote `length` bytes; the last of them reaches the reader at `arrivalUs` on the line's
    // clock. Called on the host's thread, with no lock of the line held, so the reader may answer at
    // once through SimSerialLine::SendToHost.
    virtual void OnHostBytes(SimSerialLine& line, const uint8_t* data, size_t length, uint64_t arrivalUs) = 0;

    // The host changed RTS or DTR.
    virtual void OnHostLines(SimSerialLine& /*line*/, bool /*rts*/, bool /*dtr*/, uint64_t /*atUs*/) {}
};

}  // namespace nyq::sim
