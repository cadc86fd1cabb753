// SPDX-License-Identifier: MIT
#include "session/session_link.h"

#include "session/nyq_session.h"
#include "session/port_use.h"

namespace nyq {

int SessionLink::LockCommand() {
    return session.LockCommand(false);
}

// The lock that LockCommand took for the caller on the other side of the link, which cannot name it.
void SessionLink::UnlockCommand() NYQ_NO_THREAD_SAFETY_ANALYSIS {
    session.UnlockCommand();
}

bool SessionLink::IsInsideProgressCallback() {
    return session.platform.IsCurrentThread(progressThreadId.load());
}

bool SessionLink::IsClosing() {
    return session.IsClosing();
}

int SessionLink::IsReady() {
    return session.IsReady(false);
}

bool SessionLink::ResetReader() {
    return session.ResetReader();
}

int SessionLink::GetError() {
    return session.GetError();
}

void SessionLink::SetError(int code) {
    session.SetError(code);
}

void SessionLink::SetGeneralErrorIfClear() {
    session.SetGeneralErrorIfClear();
}

int SessionLink::Write(const uint8_t* data, int length) {
    if (length < 1 || session.IsClosing()) {
        return 0;
    }
    int written = 0;
    {
        CNYQ::PortUse port(session, platform::kWaitForever, session.IsInsideDataCallback());
        if (port.Usable()) {
            written = session.comSession.Write(data, length);
            session.lookAheadValid = false;
        }
    }
    // What a close cut short is no success.
    return session.IsClosing() ? 0 : written;
}

int SessionLink::Read(uint8_t* buffer, int length) {
    if (length < 1 || buffer == nullptr) {
        return 0;
    }
    int count = 0;
    {
        CNYQ::PortUse port(session, platform::kWaitForever, session.IsInsideDataCallback());
        if (port.Usable()) {
            count = session.ReadWithLookAhead(buffer, length);
        }
    }
    return session.IsClosing() ? 0 : count;
}

void SessionLink::DiscardInput() {
    if (!session.IsClosing()) {
        (void)session.comSession.Purge(kKeepOutput, kClearInput);
    }
}

bool SessionLink::GetTimeouts(protocol::LinkTimeouts* timeouts) {
    CNYQ::PortUse port(session, platform::kWaitForever, session.IsInsideDataCallback());
    return port.Usable() && timeouts != nullptr &&
           session.comSession.GetTimeouts(&timeouts->sendTimeout, &timeouts->sendTotalTimeout,
                                          &timeouts->receiveTimeout, &timeouts->receiveTotalTimeout);
}

bool SessionLink::SetTimeouts(const protocol::LinkTimeouts& timeouts) {
    CNYQ::PortUse port(session, platform::kWaitForever, session.IsInsideDataCallback());
    return port.Usable() &&
           session.comSession.SetTimeouts(timeouts.sendTimeout, timeouts.sendTotalTimeout,
                                          timeouts.receiveTimeout, timeouts.receiveTotalTimeout);
}

bool SessionLink::HoldPort() {
    return session.EnterPort(platform::kWaitForever);
}

// The lock that HoldPort took for the caller on the other side of the link, which cannot name it.
void SessionLink::ReleasePort() NYQ_NO_THREAD_SAFETY_ANALYSIS {
    session.LeavePort();
}

bool SessionLink::PauseProbing(protocol::ProbeResume resume) {
    return session.probeGate.Pause(resume);
}

void SessionLink::ResumeProbing(protocol::ProbeResume resume, bool wasListening) {
    const bool mayListen =
        session.callback.load() != nullptr && !session.IsClosing() && !session.IsInsideDataCallback();
    session.probeGate.Resume(resume, wasListening, mayListen);
}

void SessionLink::ReportProgress(ProgressCallback callback, int percent, NYQParam param) {
    // No report of the host's starts once its close has begun.
    if (session.IsClosing()) {
        return;
    }
    progressThreadId.store(session.platform.CurrentThreadId());
    callback(percent, param);
    progressThreadId.store(0);
}

}  // namespace nyq
