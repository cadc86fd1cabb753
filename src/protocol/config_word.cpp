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
bool ReadyWithWord(CNYQ& session, const void* word) {
    if (session.IsReady(false) != 1) {
        session.SetError(NYQ_ERR_NOT_READY);
        return false;
    }
    if (word == nullptr) {
        session.SetError(NYQ_ERR_BAD_PARAM);
        return false;
    }
    return true;
}

// Sends `frame` and accepts a fixed answer of `answerSize` bytes into `answer`.
bool Exchange(CNYQ& session, const std::vector<uint8_t>& frame, size_t answerSize, int attempts,
              std::vector<uint8_t>* answer) {
    if (!SendFrame(session, frame)) {
        return false;
    }
    const AnswerCheck check = ReadFixedAnswer(session, answerSize, attempts, answer);
    RecordAnswerFailure(session, check);
    return check == AnswerCheck::kAccepted;
}

bool ReadWord(CNYQ& session, uint8_t* word) {
    if (!ReadyWithWord(session, word)) {
        return false;
    }
    std::vector<uint8_t> frame;
    if (!BuildCommandFrame(kReadConfigWordCommand, nullptr, 0, &frame)) {
        session.SetError(NYQ_ERR_NO_MEMORY);
        return false;
    }
    std::vector<uint8_t> answer;
    if (!Exchange(session, frame, kReadAnswerSize, kReadAnswerAttempts, &answer)) {
        return false;
    }
    const auto first = answer.begin() + static_cast<std::ptrdiff_t>(kAnswerDataOffset);
    std::copy(first, first + static_cast<std::ptrdiff_t>(kConfigWordSize), word);
    return true;
}

bool WriteWord(CNYQ& session, const uint8_t* word) {
    if (!ReadyWithWord(session, word)) {
        return false;
    }
    std::vector<uint8_t> frame;
    if (!BuildCommandFrame(kWriteConfigWordCommand, word, kConfigWordSize, &frame)) {
        session.SetError(NYQ_ERR_NO_MEMORY);
        return false;
    }
    std::vector<uint8_t> answer;
    return Exchange(session, frame, kStatusAnswerSize, kWriteAnswerAttempts, &answer);
}

}  // namespace

bool ReadConfigWord(CNYQ& session, uint8_t* word) {
    return RunExchange(session, [&] { return ReadWord(session, word); });
}

bool WriteConfigWord(CNYQ& session, const uint8_t* word) {
    return RunExchange(session, [&] { return WriteWord(session, word); });
}

}  // namespace nyq::protocol
