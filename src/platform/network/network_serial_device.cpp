// SPDX-License-Identifier: MIT
#include "platform/network/network_serial_device.h"

#include <atomic>
#include <new>
#include <string>

#include "platform/held_lock.h"
#include "platform/kept_timeouts_device.h"
#include "platform/network/telnet_codec.h"
#include "platform/read_timer.h"

namespace nyq::platform::network {
namespace {

// Bytes taken from the socket at a time.
constexpr uint32_t kReceiveChunk = 4096;
// Data bytes encoded and sent at a time by a write.
constexpr size_t kSendChunk = 1024;
// What may wait to be sent after a stalled send: whole commands and the rest of one escaped byte.
constexpr size_t kMaxPendingOutput = 64 * 1024;
// A read that asks only for what is there takes at most this many buffers from the socket.
constexpr int kMaxImmediatePumps = 16;
// How long a wait for an answer pauses while the buffer is full.
constexpr uint32_t kFullBufferPauseMs = 10;
// The modem-state reports asked for: every line level and every change.
constexpr uint8_t kAllModemState = 0xFF;
// The answers that a change of the line settings waits for.
constexpr uint8_t kSettingAnswers[] = {1, 2, 3, 4, 5};

uint8_t ParityValue(Parity parity) {
    switch (parity) {
        case Parity::kNone:
            return kParityNone;
        case Parity::kOdd:
            return kParityOdd;
        case Parity::kEven:
            return kParityEven;
        case Parity::kMark:
            return kParityMark;
        case Parity::kSpace:
            return kParitySpace;
    }
    return kParityNone;
}

uint8_t StopValue(StopBits stopBits) {
    switch (stopBits) {
        case StopBits::kOne:
            return kStopOne;
        case StopBits::kOneAndHalf:
            return kStopOneAndHalf;
        case StopBits::kTwo:
            return kStopTwo;
    }
    return kStopOne;
}

uint8_t FlowValue(FlowControl flowControl) {
    switch (flowControl) {
        case FlowControl::kNone:
            return kControlNoFlow;
        case FlowControl::kXonXoff:
            return kControlXonXoff;
        case FlowControl::kHardware:
            return kControlHardware;
    }
    return kControlNoFlow;
}

uint32_t ModemStatusBits(uint8_t state) {
    uint32_t status = 0;
    status |= (state & kModemStateCts) != 0 ? kModemCtsOn : 0;
    status |= (state & kModemStateDsr) != 0 ? kModemDsrOn : 0;
    status |= (state & kModemStateRing) != 0 ? kModemRingOn : 0;
    status |= (state & kModemStateCd) != 0 ? kModemRlsdOn : 0;
    return status;
}

void Report(uint32_t* transferred, uint32_t count) {
    if (transferred != nullptr) {
        *transferred = count;
    }
}

enum class PumpResult { kProgress, kTimedOut, kWoken, kFailed };

class NetworkSerialDevice final : public KeptTimeoutsDevice, private TelnetEvents {
  public:
    NetworkSerialDevice(std::unique_ptr<NetworkSocket> socket, std::unique_ptr<Mutex> receiveLock,
                        std::unique_ptr<Mutex> sendLock, Clock& clock)
        : socket(std::move(socket)),
          receiveLock(std::move(receiveLock)),
          sendLock(std::move(sendLock)),
          clock(clock) {}

    StartFailure Start() {
        HeldLock receiving(receiveLock.get(), kWaitForever);
        const uint64_t deadline = clock.NowMs() + kNegotiationTimeoutMs;
        if (!SendCommand(reader.Greeting(), deadline)) {
            return lost.load() ? StartFailure::kConnectionLost : StartFailure::kTimedOut;
        }
        while (!reader.ComPortAnswered()) {
            if (lost.load()) {
                return StartFailure::kConnectionLost;
            }
            if (clock.NowMs() >= deadline) {
                return StartFailure::kTimedOut;
            }
            (void)Pump(deadline, false);
        }
        if (!reader.ComPortAccepted()) {
            return StartFailure::kRefused;
        }
        std::string masks;
        const uint8_t noLineState = 0;
        AppendComPort(masks, ComPortCommand::kSetLineStateMask, &noLineState, 1);
        AppendComPort(masks, ComPortCommand::kSetModemStateMask, &kAllModemState, 1);
        if (!SendCommand(masks, deadline)) {
            return lost.load() ? StartFailure::kConnectionLost : StartFailure::kTimedOut;
        }
        return StartFailure::kNone;
    }

    // The server keeps its own buffers; there is nothing to size here.
    bool SetupQueues(uint32_t /*receiveQueue*/, uint32_t /*transmitQueue*/) override { return true; }

    // Sends the five settings and waits for the server's answers, which give the settings it put into
    // force: any that differs from the one asked for is a refusal, and the settings in force before are
    // asked for again.
    bool ApplyLineSettings(const LineSettings& settings) override {
        if (!IsSupported(settings) || Ended()) {
            return false;
        }
        HeldLock receiving(receiveLock.get(), kWaitForever);
        const bool applied = SendSettings(settings);
        if (applied) {
            inForce = settings;
            haveInForce = true;
        } else if (haveInForce && !lost.load()) {
            (void)SendSettings(inForce);
        }
        return applied;
    }

    // The input purge empties what has come and asks the server to empty what it holds, then waits for
    // its answer, so that nothing the reader sent before the purge reaches a later read. A server that
    // once leaves the purge unanswered is not waited for again.
    bool Purge(uint32_t flags) override {
        if (Ended()) {
            return false;
        }
        if ((flags & kPurgeRxClear) == 0) {
            return true;
        }
        if (!receiveLock->Lock(0)) {
            // A probe of the watcher waiting for a byte gives the device up at once.
            InterruptRead();
            if (!receiveLock->Lock(kWaitForever)) {
                return false;
            }
        }
        const uint64_t deadline = clock.NowMs() + kServerAnswerTimeoutMs;
        const uint32_t acksBefore = purgeAcks;
        ClearBuffer();
        std::string command;
        const uint8_t which = kPurgeReceiveBuffer;
        AppendComPort(command, ComPortCommand::kPurgeData, &which, 1);
        bool done = SendCommand(command, deadline);
        while (done && purgeAnswered && purgeAcks == acksBefore) {
            if (lost.load() || clock.NowMs() >= deadline) {
                purgeAnswered = false;
                break;
            }
            ClearBuffer();
            (void)Pump(deadline, false);
        }
        done = done && !lost.load();
        receiveLock->Unlock();
        return done;
    }

    bool EscapeFunction(LineFunction function) override {
        uint8_t value = 0;
        switch (function) {
            case LineFunction::kSetRts:
                value = kControlRtsOn;
                break;
            case LineFunction::kClearRts:
                value = kControlRtsOff;
                break;
            case LineFunction::kSetDtr:
                value = kControlDtrOn;
                break;
            case LineFunction::kClearDtr:
                value = kControlDtrOff;
                break;
        }
        if (value == 0 || Ended()) {
            return false;
        }
        std::string command;
        AppendComPort(command, ComPortCommand::kSetControl, &value, 1);
        return SendCommand(command, clock.NowMs() + kServerAnswerTimeoutMs);
    }

    // The inputs as the server last reported them (CTS off until it has), after taking in what has come
    // if no transfer is reading the socket at the moment.
    bool GetModemStatus(uint32_t* status) override {
        if (status == nullptr || Ended()) {
            return false;
        }
        if (receiveLock->Lock(0)) {
            PumpWhatIsThere();
            receiveLock->Unlock();
        }
        if (lost.load()) {
            return false;
        }
        *status = ModemStatusBits(modemState.load());
        return true;
    }

    bool Read(void* buffer, uint32_t length, uint32_t* transferred) override {
        return ReadBytes(static_cast<uint8_t*>(buffer), length, transferred, false);
    }

    bool ReadByteInterruptibly(uint8_t* byte, uint32_t* transferred) override {
        return ReadBytes(byte, 1, transferred, true);
    }

    void InterruptRead() override {
        interrupted = true;
        socket->Wake();
    }

    void ClearReadInterrupt() override {
        interrupted = false;
        socket->ClearWake();
    }

    void CancelTransfers() override {
        cancelled = true;
        socket->Cancel();
    }

    bool Write(const void* data, uint32_t length, uint32_t* transferred) override {
        Report(transferred, 0);
        if (length == 0) {
            return true;
        }
        if (data == nullptr) {
            return false;
        }
        if (cancelled.load()) {
            return true;
        }
        if (lost.load()) {
            return false;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        uint64_t deadline = ReadTimer::kNoDeadline;
        if (timeouts.writeTotalTimeoutMultiplier != 0 || timeouts.writeTotalTimeoutConstant != 0) {
            deadline = clock.NowMs() + static_cast<uint64_t>(timeouts.writeTotalTimeoutMultiplier) * length +
                       timeouts.writeTotalTimeoutConstant;
        }
        HeldLock sending(sendLock.get(), kWaitForever);
        if (!FlushPending(deadline)) {
            return !lost.load() || cancelled.load();
        }
        uint32_t written = 0;
        std::string encoded;
        while (written < length) {
            const size_t chunk = length - written < kSendChunk ? length - written : kSendChunk;
            encoded.clear();
            (void)AppendData(encoded, bytes + written, chunk, sendsBinary.load());
            size_t sent = 0;
            const bool whole = SendAll(encoded, deadline, &sent);
            if (whole) {
                written += static_cast<uint32_t>(chunk);
                Report(transferred, written);
                continue;
            }
            written += KeepRestOfByte(bytes + written, chunk, encoded, sent);
            Report(transferred, written);
            return written > 0 || !lost.load() || cancelled.load();
        }
        return true;
    }

  private:
    void OnData(uint8_t byte) override { received.push_back(static_cast<char>(byte)); }

    void OnComPort(uint8_t code, const uint8_t* value, size_t length) override {
        if (code < kServerAnswerOffset || length == 0) {
            return;
        }
        const auto command = static_cast<uint8_t>(code - kServerAnswerOffset);
        if (command == static_cast<uint8_t>(ComPortCommand::kNotifyModemState)) {
            modemState = value[0];
        } else if (command == static_cast<uint8_t>(ComPortCommand::kPurgeData)) {
            ++purgeAcks;
            ClearBuffer();
        } else if (command >= 1 && command <= 5) {
            uint32_t answer = 0;
            const size_t size = command == static_cast<uint8_t>(ComPortCommand::kSetBaudRate) ? 4 : 1;
            for (size_t i = 0; i < size && i < length; ++i) {
                answer = (answer << 8) | value[i];
            }
            // SET-CONTROL answers the line changes too; only the flow-control ones answer settings.
            if (command == static_cast<uint8_t>(ComPortCommand::kSetControl) && answer > kControlHardware) {
                return;
            }
            answers[command] = answer;
            ++answerCounts[command];
        }
    }

    bool Ended() const { return cancelled.load() || lost.load(); }

    bool SendSettings(const LineSettings& settings) {
        const uint64_t deadline = clock.NowMs() + kServerAnswerTimeoutMs;
        const uint32_t expected[6] = {0,
                                      settings.baudRate,
                                      static_cast<uint32_t>(settings.dataBits),
                                      ParityValue(settings.parity),
                                      StopValue(settings.stopBits),
                                      FlowValue(settings.flowControl)};
        uint32_t countsBefore[6];
        for (int i = 0; i < 6; ++i) {
            countsBefore[i] = answerCounts[i];
        }
        std::string commands;
        const uint8_t baud[4] = {
            static_cast<uint8_t>(settings.baudRate >> 24), static_cast<uint8_t>(settings.baudRate >> 16),
            static_cast<uint8_t>(settings.baudRate >> 8), static_cast<uint8_t>(settings.baudRate)};
        AppendComPort(commands, ComPortCommand::kSetBaudRate, baud, sizeof baud);
        for (uint8_t command = 2; command <= 5; ++command) {
            const auto value = static_cast<uint8_t>(expected[command]);
            AppendComPort(commands, static_cast<ComPortCommand>(command), &value, 1);
        }
        if (!SendCommand(commands, deadline)) {
            return false;
        }
        for (const uint8_t command : kSettingAnswers) {
            while (answerCounts[command] == countsBefore[command]) {
                if (Ended() || clock.NowMs() >= deadline) {
                    return false;
                }
                // Data that nobody reads while the answers are awaited overruns the full buffer, as it
                // overruns a COM port's receive queue, rather than hold the answers back.
                if (Buffered() >= kMaxBufferedData) {
                    ClearBuffer();
                }
                (void)Pump(deadline, false);
            }
            if (answers[command] != expected[command]) {
                return false;
            }
        }
        return true;
    }

    void ClearBuffer() {
        received.clear();
        head = 0;
    }

    uint32_t Buffered() const { return static_cast<uint32_t>(received.size() - head); }

    uint32_t Take(uint8_t* buffer, uint32_t wanted) {
        uint32_t count = Buffered() < wanted ? Buffered() : wanted;
        for (uint32_t i = 0; i < count; ++i) {
            buffer[i] = static_cast<uint8_t>(received[head + i]);
        }
        head += count;
        if (head == received.size()) {
            ClearBuffer();
        }
        return count;
    }

    // Takes one buffer from the socket, waiting until `deadline` for it, and hands it to the reader.
    // The caller holds the receive lock.
    PumpResult Pump(uint64_t deadline, bool wakeable) {
        if (Ended()) {
            return PumpResult::kFailed;
        }
        const uint32_t room = Buffered() < kMaxBufferedData ? kMaxBufferedData - Buffered() : 0;
        const uint64_t now = clock.NowMs();
        const uint64_t left = deadline > now ? deadline - now : 0;
        const uint32_t waitMs = left > kMaxTimeout - 1 ? kMaxTimeout - 1 : static_cast<uint32_t>(left);
        if (room == 0) {
            // Full: only the host's reads make room; the server waits meanwhile.
            clock.SleepMs(waitMs < kFullBufferPauseMs ? waitMs : kFullBufferPauseMs);
            return PumpResult::kTimedOut;
        }
        const SocketWait wait = socket->Wait(false, waitMs, wakeable);
        if (wait == SocketWait::kTimedOut) {
            return PumpResult::kTimedOut;
        }
        if (wait == SocketWait::kWoken) {
            return PumpResult::kWoken;
        }
        if (wait == SocketWait::kFailed && cancelled.load()) {
            return PumpResult::kFailed;
        }
        uint8_t raw[kReceiveChunk];
        const int count = socket->Receive(raw, room < sizeof raw ? room : static_cast<uint32_t>(sizeof raw));
        if (count < 0) {
            lost = true;
            return PumpResult::kFailed;
        }
        if (count == 0) {
            return PumpResult::kProgress;
        }
        if (head > kMaxBufferedData) {
            received.erase(0, head);
            head = 0;
        }
        reader.Feed(raw, static_cast<size_t>(count), *this);
        sendsBinary = reader.SendsBinary();
        owedReplies += reader.TakeReplies();
        if (owedReplies.size() > kMaxQueuedReplies) {
            owedReplies.resize(kMaxQueuedReplies);
        }
        SendOwedReplies();
        return PumpResult::kProgress;
    }

    void PumpWhatIsThere() {
        for (int i = 0; i < kMaxImmediatePumps; ++i) {
            if (Pump(clock.NowMs(), false) != PumpResult::kProgress || Buffered() == kMaxBufferedData) {
                break;
            }
        }
    }

    // Negotiation answers go out when the send side is free; otherwise with the next pump.
    void SendOwedReplies() {
        if (owedReplies.empty() || !sendLock->Lock(0)) {
            return;
        }
        if (pending.size() + owedReplies.size() <= kMaxPendingOutput) {
            pending += owedReplies;
        }
        owedReplies.clear();
        (void)FlushPending(clock.NowMs());
        sendLock->Unlock();
    }

    bool ReadBytes(uint8_t* buffer, uint32_t length, uint32_t* transferred, bool wakeable) {
        Report(transferred, 0);
        if (length == 0) {
            return true;
        }
        if (buffer == nullptr) {
            return false;
        }
        if (cancelled.load() || (wakeable && interrupted.load())) {
            return true;
        }
        HeldLock receiving(receiveLock.get(), kWaitForever);
        const ReadTimer timer(timeouts, length, clock.NowMs());
        uint32_t moved = 0;
        uint64_t lastMoveMs = 0;
        for (;;) {
            const uint32_t got = Take(buffer + moved, length - moved);
            if (got > 0) {
                moved += got;
                lastMoveMs = clock.NowMs();
                Report(transferred, moved);
            }
            if (moved == length || cancelled.load() || (wakeable && interrupted.load())) {
                return true;
            }
            if (lost.load()) {
                return moved > 0;
            }
            if (timer.ReturnsWithWhatIsThere(moved)) {
                PumpWhatIsThere();
                moved += Take(buffer + moved, length - moved);
                Report(transferred, moved);
                return moved > 0 || !lost.load();
            }
            const uint64_t deadline = timer.Deadline(moved, lastMoveMs);
            if (deadline != ReadTimer::kNoDeadline && clock.NowMs() >= deadline) {
                return true;
            }
            (void)Pump(deadline, wakeable);
        }
    }

    // The caller holds the send lock. Sends `bytes` whole within `deadline`; `sent` receives the count
    // that went.
    bool SendAll(const std::string& bytes, uint64_t deadline, size_t* sent) {
        *sent = 0;
        while (*sent < bytes.size()) {
            if (cancelled.load()) {
                return false;
            }
            const size_t left = bytes.size() - *sent;
            const int count = socket->Send(reinterpret_cast<const uint8_t*>(bytes.data()) + *sent,
                                           left > kMaxTimeout ? kMaxTimeout : static_cast<uint32_t>(left));
            if (count < 0) {
                lost = true;
                return false;
            }
            if (count > 0) {
                *sent += static_cast<size_t>(count);
                continue;
            }
            const uint64_t now = clock.NowMs();
            if (now >= deadline) {
                return false;
            }
            const uint64_t wait = deadline - now;
            if (socket->Wait(true, wait > kMaxTimeout - 1 ? kMaxTimeout - 1 : static_cast<uint32_t>(wait),
                             false) == SocketWait::kFailed &&
                cancelled.load()) {
                return false;
            }
        }
        return true;
    }

    // The caller holds the send lock: what a stalled send left goes first.
    bool FlushPending(uint64_t deadline) {
        size_t sent = 0;
        const bool whole = SendAll(pending, deadline, &sent);
        pending.erase(0, sent);
        return whole;
    }

    // Sends commands whole, or keeps what did not go for the next send; false when they did not all go.
    bool SendCommand(const std::string& command, uint64_t deadline) {
        HeldLock sending(sendLock.get(), kWaitForever);
        if (pending.size() + command.size() > kMaxPendingOutput) {
            return false;
        }
        pending += command;
        return FlushPending(deadline) && !lost.load();
    }

    // A write that stalled after `sent` bytes of `encoded` (the encoding of `chunk` data bytes): the
    // data bytes whose encoding went, and one more whose escape went in part, which keeps the rest of
    // its escape pending so that the stream stays whole.
    uint32_t KeepRestOfByte(const uint8_t* data, size_t chunk, const std::string& encoded, size_t sent) {
        size_t offset = 0;
        uint32_t count = 0;
        std::string one;
        for (size_t i = 0; i < chunk && offset < sent; ++i) {
            one.clear();
            const size_t size = AppendData(one, data + i, 1, sendsBinary.load());
            if (offset + size > sent) {
                pending += encoded.substr(sent, offset + size - sent);
            }
            offset += size;
            ++count;
        }
        return count;
    }

    std::unique_ptr<NetworkSocket> socket;
    std::unique_ptr<Mutex> receiveLock;
    std::unique_ptr<Mutex> sendLock;
    Clock& clock;

    // Under the receive lock: the stream's reader, the data not yet read, and the server's answers.
    TelnetReader reader;
    std::string received;
    size_t head = 0;
    uint32_t answers[6] = {};
    uint32_t answerCounts[6] = {};
    uint32_t purgeAcks = 0;
    bool purgeAnswered = true;
    std::string owedReplies;
    LineSettings inForce;
    bool haveInForce = false;

    // Under the send lock: whole commands and escape tails that a stalled send left.
    std::string pending;

    // What the negotiation agreed for the data the client sends, for the writes, which do not take the
    // receive lock.
    std::atomic<bool> sendsBinary{false};
    std::atomic<uint8_t> modemState{0};
    std::atomic<bool> lost{false};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> interrupted{false};
};

}  // namespace

std::unique_ptr<SerialDevice> StartNetworkSerialDevice(std::unique_ptr<NetworkSocket> socket,
                                                       std::unique_ptr<Mutex> receiveLock,
                                                       std::unique_ptr<Mutex> sendLock, Clock& clock,
                                                       StartFailure* failure) {
    *failure = StartFailure::kNoMemory;
    if (!socket || !receiveLock || !sendLock) {
        return nullptr;
    }
    std::unique_ptr<NetworkSerialDevice> device(new (std::nothrow) NetworkSerialDevice(
        std::move(socket), std::move(receiveLock), std::move(sendLock), clock));
    if (!device) {
        return nullptr;
    }
    *failure = device->Start();
    if (*failure != StartFailure::kNone) {
        return nullptr;
    }
    return device;
}

}  // namespace nyq::platform::network
