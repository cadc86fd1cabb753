// SPDX-License-Identifier: MIT
// NYQControlPS2's commands 0 to 2, and the pattern that all four follow: the command message, then the
// reader's answer out of the capture rings.
#include "ps2/ps2_control.h"

#include <algorithm>
#include <array>

#include "NYQLib.h"
#include "ps2/ps2_protocol.h"

namespace nyq::ps2 {
namespace {

// Working buffers of one call, zeroed after the command message has gone out.
struct Exchange {
    std::array<uint8_t, kResponseBufferSize> responseBuf{};
    std::array<uint8_t, kConfigWordWithLrcSize> configureWordBuf{};
};

// A hexadecimal character's value: "0" to "9" and, for any other character, its code minus 37h
// (so "A" to "F" give 10 to 15).
uint8_t DigitValue(uint8_t character) {
    if (character >= '0' && character <= '9') {
        return static_cast<uint8_t>(character - '0');
    }
    return static_cast<uint8_t>(character - 0x37);
}

uint8_t PackNibbles(uint8_t high, uint8_t low) {
    return static_cast<uint8_t>(((high & 0x0Fu) << 4) | (low & 0x0Fu));
}

bool ReadInfo(CNYQPS2& channel, Exchange& exchange, uint8_t* output) {
    uint8_t* response = exchange.responseBuf.data();
    if (channel.ReadDigits(response, 2) != 2 || response[0] != kAnswerYes || response[1] != kAnswerNo) {
        return false;
    }
    if (channel.ReadDigits(response, kInfoDigits) != static_cast<int32_t>(kInfoDigits)) {
        return false;
    }
    for (size_t i = 0; i < kInfoValueSize; ++i) {
        output[i] = PackNibbles(DigitValue(response[2 * i]), DigitValue(response[2 * i + 1]));
    }
    return true;
}

bool ReadConfig(CNYQPS2& channel, Exchange& exchange, uint8_t* output) {
    const uint8_t* codes = exchange.responseBuf.data();
    if (channel.ReadScanCodes(exchange.responseBuf.data(), kConfigWordCodes) !=
        static_cast<int32_t>(kConfigWordCodes)) {
        return false;
    }
    for (size_t k = 0; k < kConfigWordWithLrcSize; ++k) {
        exchange.configureWordBuf[k] = PackNibbles(codes[2 * k], codes[2 * k + 1]);
    }
    if (NYQCheckDataValidity(exchange.configureWordBuf.data(), kConfigWordWithLrcSize) == 0) {
        return false;
    }
    std::copy_n(exchange.configureWordBuf.begin(), kConfigWordSize, output);
    return true;
}

bool WriteConfig(CNYQPS2& channel, Exchange& exchange, const uint8_t* input) {
    uint8_t* response = exchange.responseBuf.data();
    if (channel.ReadDigits(response, 1) != 1 || response[0] != kAnswerYes) {
        return false;
    }
    uint8_t* word = exchange.configureWordBuf.data();
    std::copy_n(input, kConfigWordSize, word);
    word[kConfigWordSize] = NYQCalculateLRC(word, kConfigWordSize);
    constexpr auto kSize = static_cast<int32_t>(kConfigWordWithLrcSize);
    if (channel.SendBytes(word, kSize) != kSize) {
        return false;
    }
    uint8_t res = 0;
    if (channel.ReadDigits(&res, 1) != 1) {
        return false;
    }
    // "0": the reader asks for the word once more, and gives no further answer. Any other character
    // means it is done. A second sending that the controller does not take is a failure all the same.
    if (res == kAnswerNo) {
        return channel.SendBytes(word, kSize) == kSize;
    }
    return true;
}

// The pointer that each command cannot do without: the output for 0 and 1, the input for 2 and 3.
bool HasRequiredPointer(unsigned int command, const uint8_t* input, const uint8_t* output) {
    return (command == NYQ_PS2_READ_INFO || command == NYQ_PS2_READ_CONFIG) ? output != nullptr
                                                                            : input != nullptr;
}

}  // namespace

bool ControlPS2(CNYQPS2& channel, unsigned int command, uint8_t* input, uint8_t* output) {
    if (command >= kCommandCount || !HasRequiredPointer(command, input, output)) {
        return false;
    }
    uint8_t cmdBuf[kCommandMessageSize] = {CommandByte(command), kCommandTrailer[0], kCommandTrailer[1],
                                           kCommandTrailer[2], kCommandTrailer[3]};
    // A controller that takes no byte has not passed the command on: no answer can come.
    if (channel.SendBytes(cmdBuf, kCommandMessageSize) != static_cast<int32_t>(kCommandMessageSize)) {
        return false;
    }
    Exchange exchange;
    switch (command) {
        case NYQ_PS2_READ_INFO:
            return ReadInfo(channel, exchange, output);
        case NYQ_PS2_READ_CONFIG:
            return ReadConfig(channel, exchange, output);
        case NYQ_PS2_WRITE_CONFIG:
            return WriteConfig(channel, exchange, input);
        default:
            return DownloadFirmwarePS2(channel, *reinterpret_cast<const FirmwareRequest*>(input));
    }
}

}  // namespace nyq::ps2
