// SPDX-License-Identifier: MIT
#include "protocol/config_word.h"

#include <algorithm>
#include <vector>

#include "protocol/command_exchange.h"
#include "protocol/command_table.h"
#include "protocol/frame.h"

namespace nyq::protocol {
namespace {

// The whole answer to the read command: STX, the length field, the word and the LRC.
constexpr size_t kReadAnswerSize = kAnswerHeaderSize + kConfigWordSize + kLrcSize;
// A slow reader is given several reads to start answering the read command; the write gets one.
constexpr int kReadAnswerAttempts = 8;
constexpr int kWriteAnswerAttempts = 1;

// The steps that both exchanges share before their frame goes out. A null word is refused like any
// other missing argument, before anything is sent.
bool ReadyWithWord(ReaderLink& link, const void* word) {
    if (link.IsReady() != 1) {
        link.SetError(NYQ_ERR_NOT_READY);
        return false;
    }
    if (word == nullptr) {
        link.SetError(NYQ_ERR_BAD_PARAM);
        return false;
    }
    return true;
}

bool ReadWord(ReaderLink& link, uint8_t* word) {
    if (!ReadyWithWord(link, word)) {
        return false;
    }
    std::vector<uint8_t> answer;
    if (!ExchangeCommand(link, kReadConfigWordCommand, nullptr, 0, kReadAnswerSize, kReadAnswerAttempts,
                         &answer)) {
        return false;
    }
    const auto first = answer.begin() + static_cast<std::ptrdiff_t>(kAnswerDataOffset);
    std::copy(first, first + static_cast<std::ptrdiff_t>(kConfigWordSize), word);
    return true;
}

bool WriteWord(ReaderLink& link, const uint8_t* word) {
    if (!ReadyWithWord(link, word)) {
        return false;
    }
    std::vector<uint8_t> answer;
    return ExchangeCommand(link, kWriteConfigWordCommand, word, kConfigWordSize, kStatusAnswerSize,
                           kWriteAnswerAttempts, &answer);
}

}  // namespace

bool ReadConfigWord(ReaderLink& link, uint8_t* word) {
    return RunExchange(link, [&] { return ReadWord(link, word); });
}

bool WriteConfigWord(ReaderLink& link, const uint8_t* word) {
    return RunExchange(link, [&] { return WriteWord(link, word); });
}

}  // namespace nyq::protocol
