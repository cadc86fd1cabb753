// SPDX-License-Identifier: MIT
// The modem lines of a serial port that exists only in a test or in nyq-sim: the outputs (RTS, DTR) as
// the supervised code last set them and the inputs (CTS, DSR, DCD, RI) as the far end wants them seen.
// Shared between the thread that answers the supervised ioctls and whatever plays the far end.
#pragma once

#include <atomic>

namespace nyq::sim {

class ModemLineState {
  public:
    // The TIOCM_* bits that TIOCMGET reports.
    int Lines() const;

    // TIOCMSET, TIOCMBIS and TIOCMBIC: only the outputs RTS and DTR can be driven from the host side.
    void SetOutputs(int bits);
    void RaiseOutputs(int bits);
    void LowerOutputs(int bits);

    // Inputs, as the reader on the far end drives them.
    void SetInputs(int bits);

    bool Rts() const;
    bool Dtr() const;
    // How many times the host changed an output line; lets a test wait for a change it expects.
    int OutputChanges() const;

  private:
    std::atomic<int> outputs{0};
    std::atomic<int> inputs{0};
    std::atomic<int> outputChanges{0};
};

}  // namespace nyq::sim
