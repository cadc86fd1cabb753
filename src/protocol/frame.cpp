// SPDX-License-Identifier: MIT
#include "protocol/frame.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace nyq::protocol {
namespace {

// `header` bytes, the data and the LRC: the part every frame and answer shares behind its header.
bool BuildFrame(const uint8_t* header, size_t headerSize, const uint8_t* data, size_t length,
                std::vector<uint8_t>* frame) {
    frame->clear();
    if (length > kMaxDataLength || (data == nullptr && length != 0) ||
        !TryResize(frame, headerSize + length + kLrcSize)) {
        frame->clear();
        return false;
    }
    std::copy(header, header + headerSize, frame->begin());
    if (length != 0) {
        std::copy(data, data + length, frame->begin() + static_cast<std::ptrdiff_t>(headerSize));
    }
    SealFrame(frame);
    return true;
}

uint8_t LengthHigh(size_t length) {
    return static_cast<uint8_t>(length >> 8);
}

uint8_t LengthLow(size_t length) {
    return static_cast<uint8_t>(length & 0xFF);
}

}  // namespace

uint8_t Lrc(const uint8_t* data, size_t length) {
    uint8_t lrc = 0;
    for (size_t i = 0; i < length; ++i) {
        lrc = static_cast<uint8_t>(lrc ^ data[i]);
    }
    return lrc;
}

bool HasValidLrc(const uint8_t* block, size_t size) {
    return block != nullptr && size != 0 && Lrc(block, size) == 0;
}

bool HasValidLrc(const std::vector<uint8_t>& block) {
    return HasValidLrc(block.data(), block.size());
}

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
    frame->back() = Lrc(frame->data(), frame->size() - kLrcSize);
}

bool BuildCommandFrame(uint8_t command, const uint8_t* data, size_t length, std::vector<uint8_t>* frame) {
    const uint8_t header[kCommandHeaderSize] = {kStx, command, LengthHigh(length), LengthLow(length)};
    return BuildFrame(header, kCommandHeaderSize, data, length, frame);
}

bool BuildAnswerFrame(const uint8_t* data, size_t length, std::vector<uint8_t>* answer) {
    const uint8_t header[kAnswerHeaderSize] = {kStx, LengthHigh(length), LengthLow(length)};
    return BuildFrame(header, kAnswerHeaderSize, data, length, answer);
}

AnswerCheck CheckAnswer(const uint8_t* answer, size_t size) {
    if (answer == nullptr || size == 0) {
        return AnswerCheck::kShort;
    }
    if (answer[0] != kStx) {
        return AnswerCheck::kBadStart;
    }
    return HasValidLrc(answer, size) ? AnswerCheck::kAccepted : AnswerCheck::kBadLrc;
}

AnswerCheck CheckAnswerHeader(const uint8_t* header, size_t* total) {
    if (header[0] != kStx) {
        return AnswerCheck::kBadStart;
    }
    // The 16-bit length bounds the answer at kMaxAnswerSize, whatever the reader claims.
    *total = kAnswerHeaderSize + LengthField(header + 1) + kLrcSize;
    return AnswerCheck::kAccepted;
}

size_t CommandFrameSize(const uint8_t* bytes, size_t available) {
    if (available < kCommandHeaderSize) {
        return 0;
    }
    const size_t size = kCommandHeaderSize + LengthField(bytes + 2) + kLrcSize;
    return available < size ? 0 : size;
}

bool IsStatusAccepted(uint8_t high, uint8_t low) {
    return high == kStatusAcceptedHigh && low == kStatusAcceptedLow;
}

bool IsStatusRestart(uint8_t high, uint8_t low) {
    return high == kStatusRestartHigh && (low == kStatusRestartLowA || low == kStatusRestartLowB);
}

}  // namespace nyq::protocol
