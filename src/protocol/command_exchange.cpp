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
    // From the write to the last read of the answer no byte of it may become the watcher's look-ahead
    // byte: a 02h among them would raise a data event in the middle of the exchange.
    session.PauseProbing();
    AnswerCheck check = AnswerCheck::kShort;
    if (SendFrame(session, frame)) {
        check = answerSize == kVariableAnswer ? ReadVariableAnswer(session, attempts, answer)
                                              : ReadFixedAnswer(session, answerSize, attempts, answer);
        RecordAnswerFailure(session, check);
    }
    session.ResumeProbing();
    return check == AnswerCheck::kAccepted;
}

}  // namespace nyq::protocol
