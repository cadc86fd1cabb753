// SPDX-License-Identifier: MIT
#include "firmware/firmware_download.h"

#include <cstdint>
#include <vector>

#include "protocol/command_table.h"
#include "protocol/frame.h"

namespace nyq::firmware {
namespace {

// Answers to the start command and acknowledgements of records are all status answers.
constexpr int kStatusAnswerLength = static_cast<int>(protocol::kStatusAnswerSize);
constexpr size_t kStatusHighOffset = protocol::kAnswerDataOffset;
constexpr size_t kStatusLowOffset = protocol::kAnswerDataOffset + 1;

}  // namespace

FirmwareDownload::FirmwareDownload(protocol::ReaderLink& link, const FirmwareRequest& request)
    : link(link), progress(link, request.progressCallback, request.progressParam) {
    timeoutsSaved = link.GetTimeouts(&savedTimeouts);
}

FirmwareDownload::~FirmwareDownload() {
    if (!ended) {
        End(false);
    }
}

bool FirmwareDownload::Fail() {
    return End(false);
}

bool FirmwareDownload::Transfer(RecordSource& source, size_t recordCount) {
    if (!Start()) {
        return End(false);
    }
    if (!SendRecords(source, recordCount)) {
        return End(false);
    }
    progress.Report(kProgressTransferDone);
    source.Finish();
    progress.Report(kProgressFinished);
    return End(true);
}

bool FirmwareDownload::Start() {
    wasListening = link.PauseProbing(protocol::ProbeResume::kAsItWas);
    probingPaused = true;
    progress.Report(kProgressStarting);
    std::vector<uint8_t> start;
    if (!protocol::BuildCommandFrame(protocol::kDownloadStartCommand, nullptr, 0, &start)) {
        return false;
    }
    progress.Report(kProgressStartBuilt);
    portHeld = link.HoldPort();
    if (!portHeld) {
        return false;
    }
    link.DiscardInput();
    const int startLength = static_cast<int>(start.size());
    if (link.Write(start.data(), startLength) < startLength) {
        link.SetError(NYQ_ERR_REFUSED);
        return false;
    }
    progress.Report(kProgressStartSent);
    uint8_t answer[kStatusAnswerLength] = {};
    if (link.Read(answer, kStatusAnswerLength) < kStatusAnswerLength) {
        link.SetError(NYQ_ERR_REFUSED);
        return false;
    }
    progress.Report(kProgressStartAnswered);
    // Only the LRC and the status count here: the answer's first byte and length are not looked at.
    if (!protocol::HasValidLrc(answer, protocol::kStatusAnswerSize)) {
        link.SetError(NYQ_ERR_BAD_RESPONSE);
        return false;
    }
    progress.Report(kProgressStartAnswerValid);
    if (!protocol::IsStatusAccepted(answer[kStatusHighOffset], answer[kStatusLowOffset])) {
        link.SetError(NYQ_ERR_REFUSED);
        return false;
    }
    progress.Report(kProgressTransferStart);
    return true;
}

bool FirmwareDownload::SendRecords(RecordSource& source, size_t recordCount) {
    progress.BeginTransfer(recordCount);
    // Records sent under timeouts that did not take could not be told from unanswered ones.
    protocol::LinkTimeouts records;
    records.sendTimeout = kRecordSendTimeout;
    records.sendTotalTimeout = kRecordSendTotalTimeout;
    records.receiveTimeout = kRecordReceiveTimeout;
    records.receiveTotalTimeout = kRecordReceiveTotalTimeout;
    if (!link.SetTimeouts(records)) {
        return false;
    }
    int restarts = 0;
    size_t sentSinceStart = 0;
    for (;;) {
        const uint8_t* record = nullptr;
        size_t length = 0;
        const NextRecord next = source.Next(&record, &length);
        if (next == NextRecord::kEnd) {
            // A file that lost records since its test would otherwise pass for a complete download.
            return sentSinceStart == recordCount;
        }
        if (next == NextRecord::kError || sentSinceStart == recordCount) {
            return false;
        }
        if (link.IsClosing()) {
            return false;
        }
        link.DiscardInput();
        const int recordLength = static_cast<int>(length);
        if (link.Write(record, recordLength) < recordLength) {
            return false;
        }
        const Acknowledgement acknowledgement = AwaitAcknowledgement();
        if (acknowledgement == Acknowledgement::kNone) {
            link.SetError(NYQ_ERR_BAD_RESPONSE);
            return false;
        }
        if (acknowledgement == Acknowledgement::kRestart) {
            if (++restarts > kMaxRestarts) {
                link.SetError(NYQ_ERR_BAD_RESPONSE);
                return false;
            }
            if (!source.Rewind()) {
                return false;
            }
            sentSinceStart = 0;
            progress.RestartTransfer();
            continue;
        }
        ++sentSinceStart;
        progress.RecordAcknowledged();
    }
}

FirmwareDownload::Acknowledgement FirmwareDownload::AwaitAcknowledgement() {
    uint8_t answer[kStatusAnswerLength] = {};
    for (int attempt = 0; attempt < kAcknowledgementAttempts; ++attempt) {
        // Each read is judged afresh: all six bytes, a valid LRC, and a status that acknowledges.
        if (link.Read(answer, kStatusAnswerLength) != kStatusAnswerLength ||
            !protocol::HasValidLrc(answer, protocol::kStatusAnswerSize)) {
            continue;
        }
        const uint8_t high = answer[kStatusHighOffset];
        const uint8_t low = answer[kStatusLowOffset];
        if (protocol::IsStatusAccepted(high, low)) {
            return Acknowledgement::kTaken;
        }
        if (protocol::IsStatusRestart(high, low)) {
            return Acknowledgement::kRestart;
        }
    }
    return Acknowledgement::kNone;
}

bool FirmwareDownload::PutTimeoutsBack() {
    // A closing session's port is about to close: nothing to put back.
    if (link.IsClosing()) {
        return true;
    }
    return link.SetTimeouts(timeoutsSaved ? savedTimeouts : protocol::LinkTimeouts{});
}

bool FirmwareDownload::End(bool succeeded) {
    ended = true;
    const bool restored = PutTimeoutsBack();
    // A port left with the records' timeouts would answer the host's next calls on terms it never set:
    // the download has not ended well.
    succeeded = succeeded && restored;
    // The host's close cut the download short, wherever that showed (a refused start, a missing
    // acknowledgement): the code says so rather than blame the reader. Nothing the download did after
    // the close began counts as a success.
    if (link.IsClosing()) {
        succeeded = false;
        link.SetError(kClosedDownloadError);
    }
    if (!succeeded) {
        link.SetGeneralErrorIfClear();
    }
    if (portHeld) {
        link.ReleasePort();
        portHeld = false;
    }
    if (probingPaused) {
        link.ResumeProbing(protocol::ProbeResume::kAsItWas, wasListening);
        probingPaused = false;
    }
    return succeeded;
}

}  // namespace nyq::firmware
