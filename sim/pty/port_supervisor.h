// SPDX-License-Identifier: MIT
// Answers the calls that a filter from InstallPortFilter hands over:
// - modem-line ioctls on a tty are answered from a ModemLineState: TIOCMGET reports its lines,
//   TIOCMSET, TIOCMBIS and TIOCMBIC change its outputs. By default every tty gets these lines; limited
//   to one device, the others go on to the kernel. Calls on a descriptor that is no tty go on to the
//   kernel unchanged, so they fail as they would without the filter.
// - an open or openat of the one path given to RedirectOpens (as the caller spells it, absolute)
//   receives a descriptor of another device instead, opened here with the caller's access mode,
//   O_NONBLOCK and O_CLOEXEC and always without becoming a controlling tty. Every other open goes on
//   to the kernel, which reads the caller's path itself.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "pty/modem_line_state.h"

namespace nyq::sim {

class PortSupervisor {
  public:
    enum class Outcome {
        kAnswered,  // one call was handled (or its caller vanished meanwhile)
        kIdle,      // nothing arrived within the wait
        kClosed,    // no supervised task is left, or the listener failed
    };

    // Takes ownership of `listener`.
    PortSupervisor(int listener, ModemLineState& state);
    PortSupervisor(const PortSupervisor&) = delete;
    PortSupervisor& operator=(const PortSupervisor&) = delete;
    ~PortSupervisor();

    // Called with the new TIOCM_* lines after every change of an output.
    void OnOutputChange(std::function<void(int lines)> observer);
    // Only the tty with this device number gets the emulated lines.
    void EmulateLinesOf(dev_t device);
    // Opens of `path` get `target` (the filter must hand opens over).
    void RedirectOpens(std::string path, std::string target);

    // Waits up to `timeoutMs` (-1: without a limit) for one supervised call and answers it.
    Outcome AnswerNext(int timeoutMs);

  private:
    struct Call;
    struct Answer;
    bool IsEmulatedTty(const Call& call) const;
    Answer AnswerModemLines(const Call& call);
    Answer AnswerOpen(const Call& call);
    // The caller's absolute path argument, or empty when it is not absolute or cannot be read.
    std::string CallerPath(const Call& call, uint64_t address) const;
    bool Respond(const Call& call, const Answer& answer);

    int listener;
    ModemLineState& state;
    std::function<void(int)> observer;
    bool oneDevice = false;
    dev_t emulatedDevice = 0;
    std::string redirectedPath;
    std::string redirectTarget;
    std::vector<unsigned char> request;
    std::vector<unsigned char> response;
};

}  // namespace nyq::sim
