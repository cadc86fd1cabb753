// SPDX-License-Identifier: MIT
#include "protocol/command_exchange.h"

#include "protocol/command_table.h"
#include "protocol/frame.h"

namespace nyq::protocol {
namespace {

// The frame codec's bytes over the reader link. A write that moved nothing records NYQ_ERR_WRITE and a
// read that delivered nothing NYQ_ERR_READ, as the session's own transfers do; nothing else is recorded
// here but by RecordAnswerFailure.

// The input discarded, then one write of the whole frame: true only when every byte went out.
bool SendFrame(ReaderLink& link, const std::vector<uint8_t>& frame) {
    if (frame.empty() || frame.size() > kMaxCommandFrameSize) {
        return false;
    }
    const int length = static_cast<int>(frame.size());
    link.DiscardInput();
    const int written = link.Write(frame.data(), length);
    if (written == 0) {
        link.SetError(NYQ_ERR_WRITE);
    }
    return written == length;
}

int ReadRecorded(ReaderLink& link, uint8_t* buffer, int length) {
    const int count = link.Read(buffer, length);
    if (count == 0) {
        link.SetError(NYQ_ERR_READ);
    }
    return count;
}

// Up to `attempts` reads of `size` bytes into the start of `buffer`, until one delivers them all.
bool ReadExactly(ReaderLink& link, uint8_t* buffer, size_t size, int attempts) {
    const int wanted = static_cast<int>(size);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (ReadRecorded(link, buffer, wanted) == wanted) {
            return true;
        }
    }
    return false;
}

// A fixed-size answer: the caller knows its whole size.
AnswerCheck ReadFixedAnswer(ReaderLink& link, size_t size, int attempts, std::vector<uint8_t>* answer) {
    if (!TryResize(answer, size)) {
        return AnswerCheck::kNoMemory;
    }
    if (size == 0 || !ReadExactly(link, answer->data(), size, attempts)) {
        return AnswerCheck::kShort;
    }
    return CheckAnswer(answer->data(), size);
}

// A variable-size answer: the header judged before anything more is read, the buffer grown to the size
// it gives, the rest in one read, then the LRC over the whole answer.
AnswerCheck ReadVariableAnswer(ReaderLink& link, int headerAttempts, std::vector<uint8_t>* answer) {
    if (!TryResize(answer, kAnswerHeaderSize)) {
        return AnswerCheck::kNoMemory;
    }
    if (!ReadExactly(link, answer->data(), kAnswerHeaderSize, headerAttempts)) {
        return AnswerCheck::kShort;
    }
    size_t total = 0;
    const AnswerCheck header = CheckAnswerHeader(answer->data(), &total);
    if (header != AnswerCheck::kAccepted) {
        return header;
    }
    if (!TryResize(answer, total)) {
        answer->clear();
        answer->shrink_to_fit();
        return AnswerCheck::kNoMemory;
    }
    const int wanted = static_cast<int>(total - kAnswerHeaderSize);
    if (ReadRecorded(link, answer->data() + kAnswerHeaderSize, wanted) != wanted) {
        return AnswerCheck::kShort;
    }
    return HasValidLrc(*answer) ? AnswerCheck::kAccepted : AnswerCheck::kBadLrc;
}

// A short answer records nothing here: its read has recorded NYQ_ERR_READ if it brought nothing, and the
// caller's failure exit fills in the rest.
void RecordAnswerFailure(ReaderLink& link, AnswerCheck check) {
    switch (check) {
        case AnswerCheck::kBadStart:
        case AnswerCheck::kBadLrc:
            link.SetError(NYQ_ERR_BAD_RESPONSE);
            break;
        case AnswerCheck::kNoMemory:
            link.SetError(NYQ_ERR_NO_MEMORY);
            break;
        case AnswerCheck::kAccepted:
        case AnswerCheck::kShort:
            break;
    }
}

}  // namespace

bool ExchangeCommand(ReaderLink& link, uint8_t command, const uint8_t* data, size_t length, size_t answerSize,
                     int attempts, std::vector<uint8_t>* answer) {
    std::vector<uint8_t> frame;
    if (!BuildCommandFrame(command, data, length, &frame)) {
        link.SetError(NYQ_ERR_NO_MEMORY);
        return false;
    }
    // From the write to the last read of the answer no byte of it may become the watcher's look-ahead
    // byte: a 02h among them would raise a data event in the middle of the exchange.
    const ScopedProbePause pause(link, ProbeResume::kAsAfterARead);
    AnswerCheck check = AnswerCheck::kShort;
    if (SendFrame(link, frame)) {
        check = answerSize == kVariableAnswer ? ReadVariableAnswer(link, attempts, answer)
                                              : ReadFixedAnswer(link, answerSize, attempts, answer);
        RecordAnswerFailure(link, check);
    }
    return check == AnswerCheck::kAccepted;
}

}  // namespace nyq::protocol
