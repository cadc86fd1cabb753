// The modem lines of a serial port that exists only in a test: the outputs (RTS, DTR) as the supervised
// code last set them and the inputs (CTS, DSR, DCD, RI) as the test wants them seen. Shared between
// the thread that answers the supervised ioctls and the test that reads and steers it.
#pragma once

#include <atomic>

namespace nyq::testing {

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

}  // namespace nyq::testing
