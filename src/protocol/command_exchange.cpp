#include "protocol/command_exchange.h"

#include "protocol/command_table.h"
#include "protocol/frame.h"

namespace nyq::protocol {

bool ExchangeCommand(CNYQ& session, uint8_t command, const uint8_t* data, size_t length, size_t answerSize,
                     int attempts, std::vector<uint8_t>* answer) {
    std::vector<uint8_t> frame;
    if (!BuildCommandFrame(command, data, length, &frame)) {
        session.SetError(NYQ_ERR_NO_MEMORY);
        return false;
    }
    if (!SendFrame(session, frame)) {
        return false;
    }
    const AnswerCheck check = answerSize == kVariableAnswer
                                  ? ReadVariableAnswer(session, attempts, answer)
                                  : ReadFixedAnswer(session, answerSize, attempts, answer);
    RecordAnswerFailure(session, check);
    return check == AnswerCheck::kAccepted;
}

}  // namespace nyq::protocol
