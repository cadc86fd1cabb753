// Answers the modem-line ioctls that a filter from InstallModemLineFilter hands over, from a
// ModemLineState: TIOCMGET reports its lines, TIOCMSET, TIOCMBIS and TIOCMBIC change its outputs.
// Calls on a descriptor that is no tty go on to the kernel unchanged, so they fail as they would
// without the filter.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "tools/modem_line_state.h"

namespace nyq::testing {

class ModemLineSupervisor {
  public:
    enum class Outcome {
        kAnswered,  // one call was handled (or its caller vanished meanwhile)
        kIdle,      // nothing arrived within the wait
        kClosed,    // no supervised task is left, or the listener failed
    };

    // Takes ownership of `listener`.
    ModemLineSupervisor(int listener, ModemLineState& state);
    ModemLineSupervisor(const ModemLineSupervisor&) = delete;
    ModemLineSupervisor& operator=(const ModemLineSupervisor&) = delete;
    ~ModemLineSupervisor();

    // Called with the new TIOCM_* lines after every change of an output.
    void OnOutputChange(std::function<void(int lines)> observer);

    // Waits up to `timeoutMs` (-1: without a limit) for one supervised call and answers it.
    Outcome AnswerNext(int timeoutMs);

  private:
    struct Call;
    bool IsTty(const Call& call) const;
    bool Handle(const Call& call, long long* result);

    int listener;
    ModemLineState& state;
    std::function<void(int)> observer;
    std::vector<unsigned char> request;
    std::vector<unsigned char> response;
};

}  // namespace nyq::testing
