// SPDX-License-Identifier: MIT
#include "ps2_reader.h"

#include <algorithm>

#include "NYQLib.h"
#include "firmware/binary_image.h"
#include "firmware/firmware_build_settings.h"
#include "ps2/keyboard_callback.h"
#include "ps2/scan_code_digit.h"

namespace nyq::sim {
namespace {

// The break code of the Enter key: no hexadecimal digit.
constexpr uint8_t kNoDigitBreakCode = 0x9C;

bool IsCommandMessage(const std::vector<uint8_t>& bytes, size_t at) {
    if (bytes.size() - at < ps2::kCommandMessageSize) {
        return false;
    }
    const uint8_t command = bytes[at];
    if (command < ps2::kReadInfoByte || command > ps2::kDownloadFirmwareByte) {
        return false;
    }
    return std::equal(std::begin(ps2::kCommandTrailer), std::end(ps2::kCommandTrailer),
                      bytes.begin() + at + 1);
}

}  // namespace

uint8_t BreakCodeOf(uint8_t character) {
    for (int code = 0x80; code <= 0xFF; ++code) {
        if (ps2::ScanCodeToHexDigit(static_cast<uint8_t>(code)) == character) {
            return static_cast<uint8_t>(code);
        }
    }
    return kNoDigitBreakCode;
}

SimPs2Reader::SimPs2Reader(Ps2AnswerSink& sink) : sink(sink) {
    for (size_t i = 0; i < configWord.size(); ++i) {
        configWord[i] = static_cast<uint8_t>(0xC0 ^ i);
    }
}

std::vector<uint8_t> SimPs2Reader::ImageTaken() const {
    std::vector<uint8_t> image;
    for (const auto& record : recordsTaken) {
        image.insert(image.end(), record.begin(), record.end());
    }
    return image;
}

void SimPs2Reader::Receive(uint8_t byte) {
    pending.push_back(byte);
    switch (state) {
        case State::kCommand:
            // Bytes that open no command message are dropped one by one until one does.
            while (pending.size() >= ps2::kCommandMessageSize) {
                if (IsCommandMessage(pending, 0)) {
                    const uint8_t command = pending[0];
                    pending.clear();
                    OnCommand(command);
                    return;
                }
                pending.erase(pending.begin());
            }
            return;
        case State::kWord:
        case State::kSecondWord:
            if (pending.size() == ps2::kConfigWordWithLrcSize) {
                OnWordComplete();
            }
            return;
        case State::kRecords:
            OnRecordByte(byte);
            return;
    }
}

void SimPs2Reader::OnCommand(uint8_t command) {
    commands.push_back(command);
    codesOfAnswer = 0;
    if (behaviour.silent) {
        return;
    }
    switch (command) {
        case ps2::kReadInfoByte: {
            static constexpr char kHex[] = "0123456789ABCDEF";
            std::string answer = behaviour.infoPrefix;
            for (const uint8_t value : behaviour.infoValue) {
                answer += kHex[value >> 4];
                answer += kHex[value & 0x0F];
            }
            Type(answer);
            return;
        }
        case ps2::kReadConfigByte:
            SendWord();
            return;
        case ps2::kWriteConfigByte:
            TypeCharacter(behaviour.readyAnswer);
            if (behaviour.readyAnswer == ps2::kAnswerYes) {
                state = State::kWord;
            }
            return;
        default:
            TypeCharacter(behaviour.readyAnswer);
            if (behaviour.readyAnswer == ps2::kAnswerYes) {
                state = State::kRecords;
                refusalsOfRecord = 0;
            }
            return;
    }
}

void SimPs2Reader::OnWordComplete() {
    wordTransfers.push_back(pending);
    const bool valid = NYQCheckDataValidity(pending.data(), static_cast<int>(pending.size())) == 1;
    if (valid) {
        std::copy_n(pending.begin(), ps2::kConfigWordSize, configWord.begin());
    }
    pending.clear();
    if (state == State::kSecondWord) {
        // The word sent again after a "0" gets no answer.
        state = State::kCommand;
        return;
    }
    if (behaviour.wordAnswer != 0) {
        TypeCharacter(behaviour.wordAnswer);
    }
    state = behaviour.wordAnswer == ps2::kAnswerNo ? State::kSecondWord : State::kCommand;
}

void SimPs2Reader::OnRecordByte(uint8_t /*byte*/) {
    // The host sends a command message once the image is through; a record never starts that way.
    if (pending.size() == ps2::kCommandMessageSize && IsCommandMessage(pending, 0)) {
        const uint8_t command = pending[0];
        pending.clear();
        state = State::kCommand;
        OnCommand(command);
        return;
    }
    const size_t length = firmware::BinaryRecordLength(pending[0], firmware::kImageMask);
    if (pending.size() < std::max<size_t>(length, 1)) {
        return;
    }
    recordsReceived.push_back(pending);
    pending.clear();
    if (behaviour.refusalsPerRecord == Ps2ReaderBehaviour::kForever ||
        refusalsOfRecord < behaviour.refusalsPerRecord) {
        ++refusalsOfRecord;
        TypeCharacter(ps2::kAnswerNo);
        return;
    }
    refusalsOfRecord = 0;
    if (behaviour.recordAnswer == ps2::kAnswerYes) {
        recordsTaken.push_back(recordsReceived.back());
    }
    TypeCharacter(behaviour.recordAnswer);
}

void SimPs2Reader::Type(const std::string& characters) {
    for (const char character : characters) {
        TypeCharacter(static_cast<uint8_t>(character));
    }
}

void SimPs2Reader::TypeCharacter(uint8_t character) {
    const uint8_t breakCode = BreakCodeOf(character);
    if (behaviour.noise) {
        // A key press as a keyboard sends it, with the controller's resend and overrun codes about.
        if (codesOfAnswer % 3 == 0) {
            Emit(ps2::kScanCodeResend);
        }
        Emit(static_cast<uint8_t>(breakCode & 0x7F));
    }
    Emit(breakCode);
    if (behaviour.noise && codesOfAnswer % 5 == 0) {
        Emit(ps2::kScanCodeOverrun);
    }
}

void SimPs2Reader::SendWord() {
    if (!behaviour.wordCodes.empty()) {
        for (const uint8_t code : behaviour.wordCodes) {
            Emit(code);
        }
        return;
    }
    std::array<uint8_t, ps2::kConfigWordWithLrcSize> word{};
    std::copy(configWord.begin(), configWord.end(), word.begin());
    word[ps2::kConfigWordSize] = NYQCalculateLRC(configWord.data(), static_cast<int>(configWord.size()));
    if (behaviour.breakWordLrc) {
        word[ps2::kConfigWordSize] ^= 0x01;
    }
    for (size_t i = 0; i < behaviour.wordCodesSent && i < ps2::kConfigWordCodes; ++i) {
        const uint8_t value = word[i / 2];
        const uint8_t nibble = (i % 2 == 0) ? (value >> 4) : (value & 0x0F);
        // The high half of each code varies, and is never F (FEh and FFh are no codes of the word).
        const auto high = static_cast<uint8_t>((i % 7) << 4);
        if (behaviour.noise && i % 16 == 0) {
            Emit(i % 32 == 0 ? ps2::kScanCodeResend : ps2::kScanCodeOverrun);
        }
        Emit(static_cast<uint8_t>(high | nibble));
    }
}

void SimPs2Reader::Emit(uint8_t code) {
    sink.Emit(code, behaviour.gapMs);
    ++codesOfAnswer;
}

}  // namespace nyq::sim
