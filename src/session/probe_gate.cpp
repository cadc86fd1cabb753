// SPDX-License-Identifier: MIT
#include "session/probe_gate.h"

namespace nyq {

void ProbeGate::Clear() {
    listening = false;
    portReconfigured = false;
}

void ProbeGate::ResumeAfterRead() {
    // Within an exchange the probing stays paused until its last read is done.
    if (pauses.load() == 0) {
        listening = true;
    }
}

bool ProbeGate::Pause(protocol::ProbeResume resume) {
    pauses.fetch_add(1);
    const bool wasListening = listening.load();
    // A download's rule: probing is off for its whole length, as the host can see, and back as it was.
    if (resume == protocol::ProbeResume::kAsItWas) {
        listening = false;
    }
    return wasListening;
}

void ProbeGate::Resume(protocol::ProbeResume resume, bool wasListening, bool mayListen) {
    const bool last = pauses.fetch_sub(1) == 1;
    if (resume == protocol::ProbeResume::kAsItWas) {
        listening = wasListening;
    } else if (last && mayListen) {
        // As the exchange's last read would have made it.
        listening = true;
    }
}

}  // namespace nyq
