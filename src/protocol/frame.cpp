#include "protocol/frame.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace nyq::protocol {

bool TryResize(std::vector<uint8_t>* buffer, size_t size) noexcept {
    try {
        buffer->resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

void SealFrame(std::vector<uint8_t>* frame) {
    const size_t covered = frame->size() - kLrcSize;
    frame->back() = NYQCalculateLRC(frame->data(), static_cast<int>(covered));
}

bool BuildCommandFrame(uint8_t command, const uint8_t* data, size_t length, std::vector<uint8_t>* frame) {
    frame->clear();
    if (length > kMaxDataLength || (data == nullptr && length != 0) ||
        !TryResize(frame, kCommandHeaderSize + length + kLrcSize)) {
        frame->clear();
        return false;
    }
    (*frame)[0] = kStx;
    (*frame)[1] = command;
    (*frame)[2] = static_cast<uint8_t>(length >> 8);
    (*frame)[3] = static_cast<uint8_t>(length & 0xFF);
    if (length != 0) {
        std::copy(data, data + length, frame->begin() + kCommandHeaderSize);
    }
    SealFrame(frame);
    return true;
}

bool SendFrame(CNYQ& session, const std::vector<uint8_t>& frame) {
    if (frame.empty() || frame.size() > kMaxCommandFrameSize) {
        return false;
    }
    const int length = static_cast<int>(frame.size());
    return session.Write(frame.data(), length) == length;
}

bool ReadExactly(CNYQ& session, uint8_t* buffer, size_t size, int attempts) {
    const int wanted = static_cast<int>(size);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (session.Read(buffer, wanted) == wanted) {
            return true;
        }
    }
    return false;
}

bool HasValidLrc(const std::vector<uint8_t>& block) {
    return !block.empty() && NYQCheckDataValidity(block.data(), static_cast<int>(block.size())) == 1;
}

AnswerCheck ReadFixedAnswer(CNYQ& session, size_t size, int attempts, std::vector<uint8_t>* answer) {
    if (!TryResize(answer, size)) {
        return AnswerCheck::kNoMemory;
    }
    if (size == 0 || !ReadExactly(session, answer->data(), size, attempts)) {
        return AnswerCheck::kShort;
    }
    if ((*answer)[0] != kStx) {
        return AnswerCheck::kBadStart;
    }
    return HasValidLrc(*answer) ? AnswerCheck::kAccepted : AnswerCheck::kBadLrc;
}

AnswerCheck ReadVariableAnswer(CNYQ& session, int headerAttempts, std::vector<uint8_t>* answer) {
    if (!TryResize(answer, kAnswerHeaderSize)) {
        return AnswerCheck::kNoMemory;
    }
    if (!ReadExactly(session, answer->data(), kAnswerHeaderSize, headerAttempts)) {
        return AnswerCheck::kShort;
    }
    if ((*answer)[0] != kStx) {
        return AnswerCheck::kBadStart;
    }
    // The 16-bit length bounds the answer at kMaxAnswerSize, whatever the reader claims.
    const size_t dataLength = LengthField(answer->data() + 1);
    const size_t total = kAnswerHeaderSize + dataLength + kLrcSize;
    if (!TryResize(answer, total)) {
        answer->clear();
        answer->shrink_to_fit();
        return AnswerCheck::kNoMemory;
    }
    const size_t rest = total - kAnswerHeaderSize;
    const int wanted = static_cast<int>(rest);
    if (session.Read(answer->data() + kAnswerHeaderSize, wanted) != wanted) {
        return AnswerCheck::kShort;
    }
    return HasValidLrc(*answer) ? AnswerCheck::kAccepted : AnswerCheck::kBadLrc;
}

void RecordAnswerFailure(CNYQ& session, AnswerCheck check) {
    switch (check) {
        case AnswerCheck::kBadStart:
        case AnswerCheck::kBadLrc:
            session.SetError(NYQ_ERR_BAD_RESPONSE);
            break;
        case AnswerCheck::kNoMemory:
            session.SetError(NYQ_ERR_NO_MEMORY);
            break;
        case AnswerCheck::kAccepted:
        case AnswerCheck::kShort:
            break;
    }
}

bool IsStatusAccepted(uint8_t high, uint8_t low) {
    return high == kStatusAcceptedHigh && low == kStatusAcceptedLow;
}

bool IsStatusRestart(uint8_t high, uint8_t low) {
    return high == kStatusRestartHigh && (low == kStatusRestartLowA || low == kStatusRestartLowB);
}

}  // namespace nyq::protocol
