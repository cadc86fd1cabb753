// SPDX-License-Identifier: MIT
// What a firmware download needs of the session that runs it, and no more: the port, held under the
// session's port lock for the whole transfer; the port's timeouts, saved at the start and put back at
// the end; the watcher's probing, paused for the transfer and restored as it was; the session's error
// code; and the bracket around the host's progress callback. The session's fields stay its own.
#pragma once

#include <cstdint>

#include "NYQLib.h"

namespace nyq {

class CNYQ;

class DownloadPort {
  public:
    // Remembers whether the watcher may probe, and saves the port's timeouts under the port lock.
    explicit DownloadPort(CNYQ& session);
    DownloadPort(const DownloadPort&) = delete;
    DownloadPort& operator=(const DownloadPort&) = delete;
    // Gives back what the download still holds: the port lock, and the probing as it was.
    ~DownloadPort();

    // Keeps the watcher from probing, so that it takes none of the reader's answers for a byte sent on
    // the reader's own, until RestoreProbing.
    void PauseProbing();
    void RestoreProbing();

    // Takes the port lock, without a time limit, until ReleasePort; false when there is none to take.
    bool TakePort();
    void ReleasePort();

    // Uses of the port while it is taken, as CComSession's. Only pending input is ever discarded.
    void DiscardInput();
    int Write(const uint8_t* data, int length);
    int Read(uint8_t* buffer, int length);
    bool SetTimeouts(int sendTimeout, int sendTotalTimeout, int receiveTimeout, int receiveTotalTimeout);
    // Puts back the timeouts saved at the start, or those of a freshly opened session with the default
    // read timeout when none could be read; under the port lock, which is taken for it if the download
    // does not hold it. False when the port did not take them.
    bool PutTimeoutsBack();

    void SetError(int code);
    void SetGeneralErrorIfClear();

    // True once the host's close of the session has begun: the download ends at its next record.
    bool Closing() const;

    // Calls the host's progress callback, with the session told that it runs inside it; nothing once the
    // session is closing.
    void ReportProgress(ProgressCallback callback, int percent, NYQParam param);

  private:
    CNYQ& session;
    bool wasListening;
    bool timeoutsSaved = false;
    int savedSendTimeout = 0;
    int savedSendTotalTimeout = 0;
    int savedReceiveTimeout = 0;
    int savedReceiveTotalTimeout = 0;
    bool portTaken = false;
    bool probingPaused = false;
};

}  // namespace nyq
