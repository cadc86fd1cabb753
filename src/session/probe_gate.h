// SPDX-License-Identifier: MIT
// The probe gate: the one place that says whether the watcher may probe the port for a byte that the
// reader sends on its own, and the one place that changes what it says. Probing is allowed while
// `listening` is set, `portReconfigured` is clear and no pause is in progress. The two flags are the
// session's own fields, lent to the gate for the session's life.
//
// Who calls it: any thread of the session (the host's calls and the watcher); every operation is a few
// atomic steps and never blocks. The watcher asks MayProbe once before it tries for the port lock and
// again once it holds it, so that a write that took the lock first (and stopped the probing) wins.
#pragma once

#include <atomic>

#include "protocol/reader_link.h"

namespace nyq {

class ProbeGate {
  public:
    ProbeGate(std::atomic<bool>& listening, std::atomic<bool>& portReconfigured)
        : listening(listening), portReconfigured(portReconfigured) {}
    ProbeGate(const ProbeGate&) = delete;
    ProbeGate& operator=(const ProbeGate&) = delete;

    bool MayProbe() const { return listening.load() && !portReconfigured.load() && pauses.load() == 0; }
    bool IsListening() const { return listening.load(); }

    // A session that has just opened, and a watcher's stop: no probing. A watcher's start: probing.
    void Clear();
    void StartListening() { listening = true; }
    void StopListening() { listening = false; }

    // The host's raw transfers outside the data-event callback, while a callback is registered: a write
    // stops the probing until the next read, so that its answer reaches that read whole; the read lets
    // the probing go on unless an exchange has it paused.
    void StopUntilRead() { listening = false; }
    void ResumeAfterRead();

    // NYQConfigCOM: explicit settings stop the probing until they are restored.
    void SetReconfigured(bool reconfigured) { portReconfigured = reconfigured; }

    // A pause for an exchange or a download (protocol::ReaderLink::PauseProbing): what it returns is what
    // Resume needs. `mayListen` says whether probing may come back at all (a callback registered, the
    // session not closing, not inside the data-event callback, whose exchanges leave `listening` alone).
    bool Pause(protocol::ProbeResume resume);
    void Resume(protocol::ProbeResume resume, bool wasListening, bool mayListen);

  private:
    std::atomic<bool>& listening;
    std::atomic<bool>& portReconfigured;
    std::atomic<int> pauses{0};
};

}  // namespace nyq
