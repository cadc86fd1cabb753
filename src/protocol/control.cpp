// SPDX-License-Identifier: MIT
#include "protocol/control.h"

#include <algorithm>
#include <vector>

#include "protocol/command_exchange.h"
#include "protocol/command_table.h"
#include "protocol/frame.h"

namespace nyq::protocol {
namespace {

// The request data of a framed command: where it starts in `input` and how long it is. False when the
// input breaks the command's rule.
bool RequestData(const CommandEntry& entry, const uint8_t* input, const uint8_t** data, size_t* length) {
    *data = nullptr;
    *length = 0;
    switch (entry.request) {
        case RequestKind::kNone:
            return true;
        case RequestKind::kOneByte:
            if (input == nullptr || input[0] > entry.maxByte) {
                return false;
            }
            *data = input;
            *length = 1;
            return true;
        case RequestKind::kBlock:
            if (input == nullptr) {
                return false;
            }
            // The host's length field becomes the frame's: n + 2 bytes go out unchanged.
            *length = LengthField(input);
            *data = input + 2;
            return true;
        case RequestKind::kFirmware:
        case RequestKind::kReset:
        case RequestKind::kRefused:
            break;
    }
    return false;
}

// What a good answer hands the host: the data of a fixed answer, or the length field and data of a
// variable one.
void CopyAnswerData(const CommandEntry& entry, const std::vector<uint8_t>& answer, uint8_t* output) {
    const size_t first = entry.answerLength == kVariableAnswer ? 1 : kAnswerDataOffset;
    std::copy(answer.begin() + static_cast<std::ptrdiff_t>(first), answer.end() - kLrcSize, output);
}

// One framed command, from the readiness test to the copy of the answer. Nothing is recorded here
// beyond the codes of the individual steps; the caller's failure exit fills in the general one.
bool RunFramedCommand(ReaderLink& link, uint32_t code, const uint8_t* input, uint8_t* output) {
    if (link.IsReady() != 1) {
        link.SetError(NYQ_ERR_NOT_READY);
        return false;
    }
    const CommandEntry& entry = LookUpCommand(code);
    if (entry.request == RequestKind::kRefused) {
        link.SetError(NYQ_ERR_BAD_COMMAND);
        return false;
    }
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (!RequestData(entry, input, &data, &length)) {
        link.SetError(NYQ_ERR_BAD_PARAM);
        return false;
    }
    // Only a status answer may be dropped: everything else is what the host asked for.
    if (output == nullptr && entry.answerLength != kStatusAnswerSize) {
        link.SetError(NYQ_ERR_BAD_PARAM);
        return false;
    }
    std::vector<uint8_t> answer;
    if (!ExchangeCommand(link, entry.commandByte, data, length, entry.answerLength, entry.readAttempts,
                         &answer)) {
        return false;
    }
    if (output != nullptr) {
        CopyAnswerData(entry, answer, output);
    }
    return true;
}

}  // namespace

bool RunControl(ReaderLink& link, uint32_t code, const uint8_t* input, uint8_t* output) {
    // The reset does not depend on CTS, and leaves the code as it found it.
    if (code == kResetCode) {
        return WithCommandLock(link, [&] { return link.ResetReader(); });
    }
    return RunExchange(link, [&] { return RunFramedCommand(link, code, input, output); });
}

}  // namespace nyq::protocol
