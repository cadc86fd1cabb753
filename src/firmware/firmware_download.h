// SPDX-License-Identifier: MIT
// What the two firmware downloads share once their file has passed its test: the start command and its
// acceptance, the transfer of the records with their acknowledgements and restarts, the progress
// reports, and the exits that put the port's timeouts and the watcher's probing back and release the
// port lock on every path. The session is reached only through its reader link.
#pragma once

#include <cstddef>

#include "NYQLib.h"
#include "firmware/download_progress.h"
#include "firmware/record_source.h"
#include "protocol/reader_link.h"

namespace nyq::firmware {

// Port timeouts while records go out, in the order of protocol::LinkTimeouts.
constexpr int kRecordSendTimeout = 200;
constexpr int kRecordSendTotalTimeout = 1000;
constexpr int kRecordReceiveTimeout = 200;
constexpr int kRecordReceiveTotalTimeout = 7000;

// Reads that may pass before a record counts as unacknowledged.
constexpr int kAcknowledgementAttempts = 4;

// A reader that keeps asking for the transfer to start over would hold the host's call for ever; past
// this many restarts in one download the download gives up.
constexpr int kMaxRestarts = 100;

// What a download that the host's close cut short records: the reader is as good as not ready once its
// port is closing, as for every exchange that meets a closing session.
constexpr int kClosedDownloadError = NYQ_ERR_NOT_READY;

class FirmwareDownload {
  public:
    // Saves the port's timeouts as they are before the download.
    FirmwareDownload(protocol::ReaderLink& link, const FirmwareRequest& request);
    FirmwareDownload(const FirmwareDownload&) = delete;
    FirmwareDownload& operator=(const FirmwareDownload&) = delete;
    // Ends a download that neither Fail nor Transfer ended.
    ~FirmwareDownload();

    // The failure exit of a file that could not be read or failed its test: records NYQ_ERR_GENERAL
    // unless a code is set, puts the timeouts and the probing back. Returns false.
    bool Fail();

    // Starts the reader's download mode and sends the `recordCount` records of `source`, which stands
    // at its first record. True when every record was sent and acknowledged.
    bool Transfer(RecordSource& source, size_t recordCount);

  private:
    enum class Acknowledgement { kNone, kTaken, kRestart };

    bool Start();
    bool SendRecords(RecordSource& source, size_t recordCount);
    Acknowledgement AwaitAcknowledgement();
    // Puts the timeouts, the port lock and the probing back; a download whose timeouts could not be put
    // back fails. Records NYQ_ERR_GENERAL when the download failed without a code.
    bool End(bool succeeded);

    // Puts back the timeouts saved at the start, or those of a freshly opened session with the default
    // read timeout when none could be read. False when the port did not take them.
    bool PutTimeoutsBack();

    protocol::ReaderLink& link;
    DownloadProgress progress;
    bool timeoutsSaved = false;
    protocol::LinkTimeouts savedTimeouts;
    bool probingPaused = false;
    bool wasListening = false;
    bool portHeld = false;
    bool ended = false;
};

}  // namespace nyq::firmware
