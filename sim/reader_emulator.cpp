// SPDX-License-Identifier: MIT
#include "reader_emulator.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "answer_frame.h"
#include "protocol/command_table.h"
#include "protocol/frame.h"

namespace nyq::sim {
namespace {

using protocol::kAnswerHeaderSize;
using protocol::kCommandHeaderSize;
using protocol::kLrcSize;
using protocol::kStx;

constexpr uint8_t kWrongStartByte = 0x03;
constexpr size_t kVariableDefaultDataSize = 4;

std::vector<uint8_t> CountingBytes(uint8_t first, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(first + i);
    }
    return bytes;
}

}  // namespace

ReaderEmulator::ReaderEmulator(SimSerialLine& line) : line(line) {
    for (size_t i = 0; i < configWord.size(); ++i) {
        configWord[i] = static_cast<uint8_t>(i);
    }
}

ReaderEmulator::~ReaderEmulator() {
    Detach();
}

void ReaderEmulator::Attach() {
    std::lock_guard<std::mutex> guard(mutex);
    attached = true;
    rtsHigh = line.Rts();
    line.SetReaderSide(this);
    UpdateCtsLocked();
}

void ReaderEmulator::Detach() {
    std::lock_guard<std::mutex> guard(mutex);
    if (!attached) {
        return;
    }
    attached = false;
    line.SetReaderSide(nullptr);
    line.SetCts(false);
}

void ReaderEmulator::SetReady(bool isReady) {
    std::lock_guard<std::mutex> guard(mutex);
    ready = isReady;
    UpdateCtsLocked();
}

void ReaderEmulator::UpdateCtsLocked() {
    if (attached) {
        line.SetCts(ready && rtsHigh);
    }
}

void ReaderEmulator::SetDownloadMode(DownloadMode* mode) {
    std::lock_guard<std::mutex> guard(mutex);
    downloadMode = mode;
    if (mode == nullptr) {
        downloading = false;
    }
}

bool ReaderEmulator::InDownloadMode() const {
    std::lock_guard<std::mutex> guard(mutex);
    return downloading;
}

ReaderEmulator::ConfigWordBytes ReaderEmulator::ConfigWord() const {
    std::lock_guard<std::mutex> guard(mutex);
    return configWord;
}

void ReaderEmulator::SetConfigWord(const ConfigWordBytes& word) {
    std::lock_guard<std::mutex> guard(mutex);
    configWord = word;
}

void ReaderEmulator::MisbehaveNext(const Misbehaviour& how, int answers) {
    std::lock_guard<std::mutex> guard(mutex);
    nextFault = how;
    nextFaultCount = std::max(answers, 0);
}

void ReaderEmulator::MisbehaveAlways(const Misbehaviour& how) {
    std::lock_guard<std::mutex> guard(mutex);
    alwaysFault = how;
}

void ReaderEmulator::BehaveNormally() {
    std::lock_guard<std::mutex> guard(mutex);
    nextFault = Misbehaviour{};
    nextFaultCount = 0;
    alwaysFault = Misbehaviour{};
}

void ReaderEmulator::SetAnswerData(uint8_t commandByte, std::vector<uint8_t> data) {
    std::lock_guard<std::mutex> guard(mutex);
    answerData[commandByte] = std::move(data);
}

void ReaderEmulator::ClearAnswerData() {
    std::lock_guard<std::mutex> guard(mutex);
    answerData.clear();
}

std::vector<ReceivedCommand> ReaderEmulator::Received() const {
    std::lock_guard<std::mutex> guard(mutex);
    return received;
}

void ReaderEmulator::ClearReceived() {
    std::lock_guard<std::mutex> guard(mutex);
    received.clear();
}

void ReaderEmulator::OnCommand(std::function<void(const ReceivedCommand&)> observer) {
    std::lock_guard<std::mutex> guard(mutex);
    commandObserver = std::move(observer);
}

std::vector<uint8_t> ReaderEmulator::LastAnswer() const {
    std::lock_guard<std::mutex> guard(mutex);
    return lastAnswer;
}

int ReaderEmulator::ResetCount() const {
    std::lock_guard<std::mutex> guard(mutex);
    return resetCount;
}

void ReaderEmulator::OnHostLines(SimSerialLine& /*line*/, bool rts, bool /*dtr*/, uint64_t /*atUs*/) {
    std::lock_guard<std::mutex> guard(mutex);
    if (rtsHigh && !rts) {
        // A reader held in reset forgets a download and half a frame.
        ++resetCount;
        downloading = false;
        pending.clear();
    }
    rtsHigh = rts;
    UpdateCtsLocked();
}

void ReaderEmulator::OnHostBytes(SimSerialLine& /*line*/, const uint8_t* data, size_t length,
                                 uint64_t arrivalUs) {
    std::lock_guard<std::mutex> guard(mutex);
    pending.insert(pending.end(), data, data + length);
    ProcessPendingLocked(arrivalUs);
}

void ReaderEmulator::ProcessPendingLocked(uint64_t arrivalUs) {
    for (;;) {
        if (downloading) {
            if (pending.empty()) {
                return;
            }
            bool left = false;
            const std::vector<uint8_t> reply = downloadMode->OnBytes(pending.data(), pending.size(), &left);
            pending.clear();
            if (!reply.empty()) {
                line.SendToHost(reply, arrivalUs);
            }
            downloading = !left;
            return;
        }
        // Whatever comes before a frame's STX is noise to the reader.
        const auto start = std::find(pending.begin(), pending.end(), kStx);
        pending.erase(pending.begin(), start);
        const size_t frameLength = protocol::CommandFrameSize(pending.data(), pending.size());
        if (frameLength == 0) {
            return;
        }
        ReceivedCommand command;
        command.command = pending[1];
        command.data.assign(pending.begin() + kCommandHeaderSize,
                            pending.begin() + static_cast<std::ptrdiff_t>(frameLength - kLrcSize));
        command.lrcValid = protocol::HasValidLrc(pending.data(), frameLength);
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(frameLength));
        received.push_back(command);
        if (commandObserver) {
            commandObserver(command);
        }
        // A frame that arrived damaged goes unanswered: the host's read times out.
        if (command.lrcValid) {
            AnswerLocked(command, arrivalUs);
        }
    }
}

void ReaderEmulator::AnswerLocked(const ReceivedCommand& command, uint64_t arrivalUs) {
    switch (command.command) {
        case protocol::kDownloadStartCommand:
            StartDownloadLocked(arrivalUs);
            return;
        case protocol::kReadConfigWordCommand: {
            const std::vector<uint8_t> word(configWord.begin(), configWord.end());
            const auto set = answerData.find(command.command);
            DeliverLocked(FrameAnswer(set != answerData.end() ? set->second : word), arrivalUs);
            return;
        }
        case protocol::kWriteConfigWordCommand:
            if (command.data.size() != configWord.size()) {
                DeliverLocked(StatusAnswer(kStatusWrongLengthHigh, kStatusWrongLengthLow), arrivalUs);
                return;
            }
            std::copy(command.data.begin(), command.data.end(), configWord.begin());
            DeliverLocked(FrameAnswer(AnswerDataLocked(command, protocol::kStatusAnswerSize)), arrivalUs);
            return;
        default:
            break;
    }
    const protocol::CommandEntry* entry = protocol::FindByCommandByte(command.command);
    if (entry == nullptr) {
        DeliverLocked(StatusAnswer(kStatusUnknownHigh, kStatusUnknownLow), arrivalUs);
        return;
    }
    DeliverLocked(FrameAnswer(AnswerDataLocked(command, entry->answerLength)), arrivalUs);
}

std::vector<uint8_t> ReaderEmulator::AnswerDataLocked(const ReceivedCommand& command,
                                                      size_t fixedLength) const {
    const auto set = answerData.find(command.command);
    if (set != answerData.end()) {
        return set->second;
    }
    if (fixedLength == protocol::kVariableAnswer) {
        if (!command.data.empty()) {
            return command.data;
        }
        return CountingBytes(command.command, kVariableDefaultDataSize);
    }
    if (fixedLength == protocol::kStatusAnswerSize) {
        return {protocol::kStatusAcceptedHigh, protocol::kStatusAcceptedLow};
    }
    return CountingBytes(command.command, fixedLength - kAnswerHeaderSize - kLrcSize);
}

void ReaderEmulator::StartDownloadLocked(uint64_t arrivalUs) {
    if (downloadMode == nullptr) {
        DeliverLocked(StatusAnswer(kStatusNoDownloadHigh, kStatusNoDownloadLow), arrivalUs);
        return;
    }
    bool entered = false;
    const std::vector<uint8_t> reply = downloadMode->OnStart(&entered);
    if (!reply.empty()) {
        line.SendToHost(reply, arrivalUs);
    }
    downloading = entered;
}

Misbehaviour ReaderEmulator::TakeMisbehaviourLocked() {
    if (nextFaultCount > 0) {
        --nextFaultCount;
        return nextFault;
    }
    return alwaysFault;
}

void ReaderEmulator::DeliverLocked(std::vector<uint8_t> answer, uint64_t arrivalUs) {
    const Misbehaviour how = TakeMisbehaviourLocked();
    uint64_t at = arrivalUs;
    size_t splitAt = SIZE_MAX;
    uint64_t gapUs = 0;
    switch (how.fault) {
        case Fault::kNone:
            break;
        case Fault::kWrongStart:
            answer[0] = kWrongStartByte;
            protocol::SealFrame(&answer);
            break;
        case Fault::kWrongLrc:
            answer.back() ^= 0x01;
            break;
        case Fault::kShort:
            answer.resize(how.bytes != 0 ? std::min(how.bytes, answer.size()) : answer.size() - 1);
            break;
        case Fault::kSilent:
            answer.clear();
            break;
        case Fault::kLate:
            at += how.delayUs;
            break;
        case Fault::kSplit:
            splitAt = how.bytes != 0 ? how.bytes : answer.size() / 2;
            gapUs = how.delayUs != 0 ? how.delayUs : kDefaultSplitGapUs;
            break;
        case Fault::kWrongLengthField: {
            const size_t claimed = (answer.size() - kAnswerHeaderSize - kLrcSize + 1) & 0xFFFF;
            answer[1] = static_cast<uint8_t>(claimed >> 8);
            answer[2] = static_cast<uint8_t>(claimed & 0xFF);
            protocol::SealFrame(&answer);
            break;
        }
    }
    lastAnswer = answer;
    if (answer.empty()) {
        return;
    }
    const size_t firstPiece = std::min(splitAt, answer.size());
    line.SendToHost(answer.data(), firstPiece, at);
    if (firstPiece < answer.size()) {
        line.SendToHost(answer.data() + firstPiece, answer.size() - firstPiece, at + gapUs);
    }
}

}  // namespace nyq::sim
