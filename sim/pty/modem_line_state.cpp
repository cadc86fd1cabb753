// SPDX-License-Identifier: MIT
#include "pty/modem_line_state.h"

#include <sys/ioctl.h>

namespace nyq::sim {
namespace {

// Keeps the output and input lines in two separate atomics, each write masked to its own side's
// bits, so neither side can disturb the other and Lines() only has to OR them.
constexpr int kOutputs = TIOCM_RTS | TIOCM_DTR;
constexpr int kInputs = TIOCM_CTS | TIOCM_DSR | TIOCM_CD | TIOCM_RI;

}  // namespace

int ModemLineState::Lines() const {
    return outputs.load() | inputs.load();
}

void ModemLineState::SetOutputs(int bits) {
    outputs.store(bits & kOutputs);
    ++outputChanges;
}

void ModemLineState::RaiseOutputs(int bits) {
    outputs.fetch_or(bits & kOutputs);
    ++outputChanges;
}

void ModemLineState::LowerOutputs(int bits) {
    // Masked before inverting: with RTS and DTR up, TIOCM_RTS clears RTS and leaves DTR.
    outputs.fetch_and(~(bits & kOutputs));
    ++outputChanges;
}

void ModemLineState::SetInputs(int bits) {
    inputs.store(bits & kInputs);
}

bool ModemLineState::Rts() const {
    return (outputs.load() & TIOCM_RTS) != 0;
}

bool ModemLineState::Dtr() const {
    return (outputs.load() & TIOCM_DTR) != 0;
}

int ModemLineState::OutputChanges() const {
    return outputChanges.load();
}

}  // namespace nyq::sim
