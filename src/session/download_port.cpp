// SPDX-License-Identifier: MIT
#include "session/download_port.h"

#include "platform/held_lock.h"
#include "session/nyq_session.h"

namespace nyq {

DownloadPort::DownloadPort(CNYQ& session) : session(session), wasListening(session.listening.load()) {
    if (session.EnterPort(platform::kWaitForever)) {
        timeoutsSaved = session.comSession.GetTimeouts(&savedSendTimeout, &savedSendTotalTimeout,
                                                       &savedReceiveTimeout, &savedReceiveTotalTimeout);
        session.LeavePort();
    }
}

DownloadPort::~DownloadPort() {
    ReleasePort();
    if (probingPaused) {
        RestoreProbing();
    }
}

void DownloadPort::PauseProbing() {
    probingPaused = true;
    session.listening = false;
}

void DownloadPort::RestoreProbing() {
    probingPaused = false;
    session.listening = wasListening;
}

bool DownloadPort::TakePort() {
    portTaken = session.EnterPort(platform::kWaitForever);
    return portTaken;
}

void DownloadPort::ReleasePort() {
    if (portTaken) {
        session.LeavePort();
        portTaken = false;
    }
}

bool DownloadPort::Closing() const {
    return session.IsClosing();
}

void DownloadPort::DiscardInput() {
    (void)session.comSession.Purge(kKeepOutput, kClearInput);
}

int DownloadPort::Write(const uint8_t* data, int length) {
    return session.comSession.Write(data, length);
}

int DownloadPort::Read(uint8_t* buffer, int length) {
    return session.comSession.Read(buffer, length);
}

bool DownloadPort::SetTimeouts(int sendTimeout, int sendTotalTimeout, int receiveTimeout,
                               int receiveTotalTimeout) {
    return session.comSession.SetTimeouts(sendTimeout, sendTotalTimeout, receiveTimeout, receiveTotalTimeout);
}

bool DownloadPort::PutTimeoutsBack() {
    // A closing session's port is about to close: nothing to put back, and its lock is the close's.
    if (session.IsClosing()) {
        return true;
    }
    const platform::HeldLock use(portTaken ? nullptr : session.portLock.get(), platform::kWaitForever);
    return timeoutsSaved ? SetTimeouts(savedSendTimeout, savedSendTotalTimeout, savedReceiveTimeout,
                                       savedReceiveTotalTimeout)
                         : SetTimeouts(0, 0, 0, 0);
}

void DownloadPort::SetError(int code) {
    session.SetError(code);
}

void DownloadPort::SetGeneralErrorIfClear() {
    session.SetGeneralErrorIfClear();
}

void DownloadPort::ReportProgress(ProgressCallback callback, int percent, NYQParam param) {
    // No report of the host's starts once its close has begun.
    if (session.IsClosing()) {
        return;
    }
    session.EnterProgressCallback();
    callback(percent, param);
    session.LeaveProgressCallback();
}

}  // namespace nyq
