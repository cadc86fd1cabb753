// SPDX-License-Identifier: MIT
// A pseudo-terminal that stands in for a serial port: the library opens the slave by its path, as it
// would open /dev/ttyS0, and whatever plays the card reader (a test, nyq-sim's reader emulator, the far
// ends of the Windows tests' COM ports) works the master.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace nyq::sim {

class PseudoTerminal {
  public:
    PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal();

    bool IsOpen() const { return master >= 0; }
    const std::string& SlavePath() const { return slavePath; }
    // The test's own descriptor of the slave, for reading back what the library put into force.
    int SlaveFd() const { return slave; }
    // The reader's side, for a caller that waits on it by itself.
    int MasterFd() const { return master; }

    // The reader's side.
    bool Send(const unsigned char* data, size_t length);
    bool Send(const std::vector<unsigned char>& bytes) { return Send(bytes.data(), bytes.size()); }
    // Collects bytes until `count` have come or `limit` has passed.
    std::vector<unsigned char> Receive(size_t count, std::chrono::milliseconds limit);
    // Hangs the line up: the slave then reads end of file or EIO.
    void CloseMaster();

  private:
    int master = -1;
    // Held open so that the pty survives between the library's opens and closes, and so that the
    // terminal settings a test reads back are the slave's.
    int slave = -1;
    std::string slavePath;
};

}  // namespace nyq::sim
