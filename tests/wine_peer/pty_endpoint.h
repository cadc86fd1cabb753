// SPDX-License-Identifier: MIT
// The far end of a COM port that the Windows tests open under Wine: the master side of a
// pseudo-terminal whose slave side a symbolic link names, and Wine maps a COM device to that link.
// Used by the Linux programs that play the device on the other side of the line.
#pragma once

#include <cstddef>
#include <string>

#include "pty/pseudo_terminal.h"

namespace nyq::wintest {

class PtyEndpoint {
  public:
    PtyEndpoint() = default;
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;
    // Removes the link if it still names this pty; the pty closes both sides.
    ~PtyEndpoint();

    // Checks the pty (raw from the start) and makes the link to its slave; false after a message on
    // standard error.
    bool Open(const char* linkPath);

    // Waits up to `timeoutMs` for bytes that the port's user wrote and reads them; the count, 0 when
    // none came in time.
    size_t ReadSome(unsigned char* buffer, size_t size, int timeoutMs);
    bool WriteAll(const unsigned char* data, size_t length);

  private:
    sim::PseudoTerminal pty;
    std::string link;
};

}  // namespace nyq::wintest
