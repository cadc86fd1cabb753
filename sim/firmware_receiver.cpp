// SPDX-License-Identifier: MIT
#include "firmware_receiver.h"

#include <string>
#include <utility>

#include "answer_frame.h"
#include "firmware/binary_image.h"
#include "firmware/firmware_build_settings.h"
#include "firmware/hex_record.h"
#include "protocol/frame.h"

namespace nyq::sim {
namespace {

// Plays the reader's side of a firmware download. OnStart resets the transfer's state and answers
// the start command; OnBytes then collects the host's bytes, cuts them into records and answers
// each one, with an acceptance unless a reply was scripted. Scripts, faults and leave conditions
// survive OnStart, so they can be set beforehand and apply to later downloads too. One mutex
// guards all this state, and the helpers ending in Locked expect the caller to hold it. Record
// checksums are not examined.
constexpr size_t kHexHeaderCharacters = 3;  // ':' and the two digits of the byte count

std::vector<uint8_t> AcceptedAnswer() {
    return StatusAnswer(protocol::kStatusAcceptedHigh, protocol::kStatusAcceptedLow);
}

void Append(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes) {
    out->insert(out->end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> ReplyBytes(Reply reply) {
    switch (reply) {
        case Reply::kTaken:
            return AcceptedAnswer();
        case Reply::kRestart15:
            return StatusAnswer(protocol::kStatusRestartHigh, protocol::kStatusRestartLowA);
        case Reply::kRestart16:
            return StatusAnswer(protocol::kStatusRestartHigh, protocol::kStatusRestartLowB);
        case Reply::kWrongLrc: {
            std::vector<uint8_t> answer = AcceptedAnswer();
            // Flipping one bit of the last byte, the LRC, leaves the accepting status intact, so
            // only the LRC check can reject the answer.
            answer.back() ^= 0x01;
            return answer;
        }
        case Reply::kOtherStatus:
            return StatusAnswer(0x6A, 0x80);
        case Reply::kShort: {
            std::vector<uint8_t> answer = AcceptedAnswer();
            // Three bytes are the STX and the length alone: the status and the LRC never follow.
            answer.resize(3);
            return answer;
        }
    }
    return {};
}

}  // namespace

FirmwareReceiver::FirmwareReceiver(FirmwareFormat format) : FirmwareReceiver(format, firmware::kImageMask) {}

FirmwareReceiver::FirmwareReceiver(FirmwareFormat format, uint8_t mask) : format(format), mask(mask) {}

void FirmwareReceiver::SetStartStatus(uint8_t high, uint8_t low) {
    std::lock_guard<std::mutex> guard(mutex);
    startHigh = high;
    startLow = low;
}

void FirmwareReceiver::SetStartFault(StartFault fault) {
    std::lock_guard<std::mutex> guard(mutex);
    startFault = fault;
}

// Ordinals start at 1 and count every record received since OnStart, including those sent again
// after a restart. With a restart scripted for record 3, the first record resent is number 4. An
// empty list keeps the reader silent for that record.
void FirmwareReceiver::ScriptReplies(size_t ordinal, std::vector<Reply> replies) {
    std::lock_guard<std::mutex> guard(mutex);
    script[ordinal] = std::move(replies);
}

void FirmwareReceiver::RestartAfter(size_t ordinal, Reply restart) {
    // The mutex is not recursive, so it must not be taken here before ScriptReplies takes it.
    ScriptReplies(ordinal, {restart});
}

// The count is compared with the records kept since the last restart, not with all those received;
// 0 turns the condition off.
void FirmwareReceiver::LeaveAfter(size_t count) {
    std::lock_guard<std::mutex> guard(mutex);
    leaveAfter = count;
}

void FirmwareReceiver::LeaveAtEndOfFileRecord(bool leave) {
    std::lock_guard<std::mutex> guard(mutex);
    leaveAtEndOfFile = leave;
}

// The observer runs with the mutex held, so calling a method of this receiver from it would
// deadlock.
void FirmwareReceiver::OnRecord(
    std::function<void(const std::vector<uint8_t>&, size_t, const std::vector<Reply>&)> observer) {
    std::lock_guard<std::mutex> guard(mutex);
    recordObserver = std::move(observer);
}

std::vector<std::vector<uint8_t>> FirmwareReceiver::Records() const {
    std::lock_guard<std::mutex> guard(mutex);
    return records;
}

// After a restart this holds only what came since, because the restart drops the earlier records.
std::vector<uint8_t> FirmwareReceiver::Image() const {
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<uint8_t> image;
    for (const auto& record : records) {
        Append(&image, record);
    }
    return image;
}

size_t FirmwareReceiver::RecordsReceived() const {
    std::lock_guard<std::mutex> guard(mutex);
    return received;
}

int FirmwareReceiver::Restarts() const {
    std::lock_guard<std::mutex> guard(mutex);
    return restarts;
}

int FirmwareReceiver::Starts() const {
    std::lock_guard<std::mutex> guard(mutex);
    return starts;
}

std::vector<uint8_t> FirmwareReceiver::OnStart(bool* entered) {
    std::lock_guard<std::mutex> guard(mutex);
    ++starts;
    pending.clear();
    records.clear();
    received = 0;
    restarts = 0;
    std::vector<uint8_t> answer = StatusAnswer(startHigh, startLow);
    // Any fault also keeps the reader out of download mode, even when the configured status is the
    // accepting one.
    switch (startFault) {
        case StartFault::kNone:
            break;
        case StartFault::kSilent:
            answer.clear();
            break;
        case StartFault::kShort:
            answer.resize(3);
            break;
        case StartFault::kWrongLrc:
            answer.back() ^= 0x01;
            break;
    }
    *entered = startFault == StartFault::kNone && protocol::IsStatusAccepted(startHigh, startLow);
    return answer;
}

std::vector<uint8_t> FirmwareReceiver::OnBytes(const uint8_t* data, size_t length, bool* left) {
    std::lock_guard<std::mutex> guard(mutex);
    *left = false;
    // A buffer may end inside a record or hold several; an incomplete tail stays in `pending` for
    // the next call.
    pending.insert(pending.end(), data, data + length);
    std::vector<uint8_t> out;
    size_t recordLength = NextRecordLengthLocked();
    // Once a record makes the reader leave, parsing stops, and bytes behind it stay unread in
    // `pending`.
    while (recordLength != 0 && pending.size() >= recordLength && !*left) {
        const auto end = pending.begin() + static_cast<std::ptrdiff_t>(recordLength);
        const std::vector<uint8_t> record(pending.begin(), end);
        records.push_back(record);
        pending.erase(pending.begin(), end);
        ++received;
        ReplyLocked(record, &out, left);
        recordLength = NextRecordLengthLocked();
    }
    return out;
}

// Returns the full length of the record at the front of `pending`, which may exceed what has
// arrived, or 0 while its header is incomplete. Bytes that cannot start a record are dropped on
// the way.
size_t FirmwareReceiver::NextRecordLengthLocked() {
    for (;;) {
        if (pending.empty()) {
            return 0;
        }
        if (format == FirmwareFormat::kBinary) {
            // A length of 0 marks a byte that cannot begin a record, so it falls through and is
            // skipped as noise.
            const size_t length = firmware::BinaryRecordLength(pending[0], mask);
            if (length != 0) {
                return length;
            }
        } else if (pending[0] == ':') {
            if (pending.size() < kHexHeaderCharacters) {
                return 0;
            }
            const int high = firmware::HexDigitValue(static_cast<char>(pending[1]));
            const int low = firmware::HexDigitValue(static_cast<char>(pending[2]));
            if (high >= 0 && low >= 0) {
                // Each data byte takes two characters: a count of "10" is 16 bytes, so 32
                // characters are added to the fixed ones.
                return firmware::kHexRecordFrameCharacters + 2 * static_cast<size_t>(high * 16 + low);
            }
        }
        // Noise between records: the reader waits for the next record's start.
        pending.erase(pending.begin());
    }
}

void FirmwareReceiver::ReplyLocked(const std::vector<uint8_t>& record, std::vector<uint8_t>* out,
                                   bool* left) {
    std::vector<Reply> replies{Reply::kTaken};
    // `received` already includes this record, which is why the first one looks up ordinal 1.
    const auto scripted = script.find(received);
    if (scripted != script.end()) {
        replies = scripted->second;
    }
    if (recordObserver) {
        recordObserver(record, received, replies);
    }
    for (Reply reply : replies) {
        Append(out, ReplyBytes(reply));
    }
    // The reader acts on the last of its replies; the host takes the first that acknowledges.
    const Reply last = replies.empty() ? Reply::kOtherStatus : replies.back();
    // A restart empties the kept records but leaves `received` running, and returns early so that
    // no leave condition can apply to this record.
    if (last == Reply::kRestart15 || last == Reply::kRestart16) {
        ++restarts;
        records.clear();
        return;
    }
    if (leaveAfter != 0 && last == Reply::kTaken && records.size() >= leaveAfter) {
        *left = true;
    }
    // The record must match the end-of-file text character for character, and its last reply must
    // be an acceptance; otherwise the reader stays in download mode and the host can send it
    // again.
    if (leaveAtEndOfFile && format == FirmwareFormat::kHex && last == Reply::kTaken &&
        std::string(record.begin(), record.end()) == firmware::kHexEndOfFileRecord) {
        *left = true;
    }
}

}  // namespace nyq::sim
