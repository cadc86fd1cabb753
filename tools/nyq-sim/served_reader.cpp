// SPDX-License-Identifier: MIT
#include "served_reader.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <limits>

#include "answer_frame.h"
#include "firmware_images.h"
#include "output_file.h"

namespace nyq::simtool {
namespace {

constexpr int kPassMs = 5;
// Unsolicited frames not yet armed, and those sent once and for all.
constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kSent = kNever - 1;

sim::FirmwareFormat ReceiverFormat(DownloadFormat format) {
    return format == DownloadFormat::kBinary ? sim::FirmwareFormat::kBinary : sim::FirmwareFormat::kHex;
}

}  // namespace

ServedReader::ServedReader(const ReaderSetup& readerSetup, Rts rtsSource)
    : setup(readerSetup),
      rts(rtsSource),
      line(std::make_shared<sim::SimSerialLine>()),
      emulator(std::make_unique<sim::ReaderEmulator>(*line)) {
    if (setup.hasConfigWord) {
        emulator->SetConfigWord(setup.configWord);
    }
    for (const auto& [commandByte, data] : setup.answers) {
        emulator->SetAnswerData(commandByte, data);
    }
    if (setup.fault.fault != sim::Fault::kNone) {
        if (setup.faultCount > 0) {
            emulator->MisbehaveNext(setup.fault, setup.faultCount);
        } else {
            emulator->MisbehaveAlways(setup.fault);
        }
    }
    emulator->SetReady(setup.cts != CtsMode::kOff);
    emulator->OnCommand([this](const sim::ReceivedCommand& command) { log.Command(command); });
    if (setup.download != DownloadFormat::kOff) {
        receiver = std::make_unique<sim::FirmwareReceiver>(ReceiverFormat(setup.download));
        receiver->SetStartStatus(setup.downloadStartHigh, setup.downloadStartLow);
        for (const auto& [ordinal, replies] : setup.downloadReplies) {
            receiver->ScriptReplies(ordinal, replies);
        }
        receiver->LeaveAfter(setup.downloadRecords);
        receiver->LeaveAtEndOfFileRecord(setup.download == DownloadFormat::kHex &&
                                         setup.downloadRecords == 0);
        receiver->OnRecord(
            [this](const std::vector<uint8_t>& record, size_t ordinal,
                   const std::vector<sim::Reply>& replies) { log.FirmwareRecord(record, ordinal, replies); });
        emulator->SetDownloadMode(receiver.get());
    }
}

ServedReader::~ServedReader() {
    Stop();
    emulator->SetDownloadMode(nullptr);
    emulator->Detach();
}

bool ServedReader::Start() {
    if (!pty.IsOpen()) {
        std::perror("nyq-sim: no pseudo-terminal");
        return false;
    }
    if (!setup.logFile.empty() && !log.Open(setup.logFile)) {
        return false;
    }
    emulator->Attach();
    device = line->OpenDevice();
    platform::CommTimeouts returnAtOnce;
    returnAtOnce.readIntervalTimeout = platform::kMaxTimeout;
    if (!device || !device->SetTimeouts(returnAtOnce)) {
        std::fprintf(stderr, "nyq-sim: the simulated line does not open\n");
        return false;
    }
    if (rts == Rts::kTakenAsHigh) {
        HostLinesChanged(TIOCM_RTS);
    }
    nextUnsolicitedMs.assign(setup.unsolicited.size(), kNever);
    nextFlapMs = setup.cts == CtsMode::kFlap ? NowMs() + setup.ctsFlapMs : kNever;
    SaveFiles();
    server = std::thread([this] { Serve(); });
    return true;
}

void ServedReader::Stop() {
    if (!server.joinable()) {
        return;
    }
    stopping = true;
    server.join();
    SaveFiles();
}

dev_t ServedReader::SlaveDevice() const {
    struct stat slave {};
    return fstat(pty.SlaveFd(), &slave) == 0 ? slave.st_rdev : 0;
}

uint64_t ServedReader::NowMs() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void ServedReader::HostLinesChanged(int now) {
    const bool rtsHigh = (now & TIOCM_RTS) != 0;
    (void)device->EscapeFunction(rtsHigh ? platform::LineFunction::kSetRts
                                         : platform::LineFunction::kClearRts);
    (void)device->EscapeFunction((now & TIOCM_DTR) != 0 ? platform::LineFunction::kSetDtr
                                                        : platform::LineFunction::kClearDtr);
    // Only the supervisor's thread changes these; the serving thread reads the time once it sees the flag.
    if (rtsHigh && !hostRaisedRts) {
        rtsRaisedAtMs = NowMs();
        hostRaisedRts = true;
    }
    // The reader's answer to RTS (CTS) is there by the host's next look at the lines.
    uint32_t status = 0;
    lines.SetInputs(device->GetModemStatus(&status) && (status & platform::kModemCtsOn) != 0 ? TIOCM_CTS : 0);
}

void ServedReader::Serve() {
    while (!stopping && ServeOnce()) {
    }
}

bool ServedReader::ServeOnce() {
    unsigned char buffer[4096];
    pollfd input{pty.MasterFd(), POLLIN, 0};
    const int ready = poll(&input, 1, kPassMs);
    uint32_t moved = 0;
    if (ready > 0 && (input.revents & POLLIN) != 0) {
        const ssize_t count = read(pty.MasterFd(), buffer, sizeof buffer);
        if (count > 0 && !device->Write(buffer, static_cast<uint32_t>(count), &moved)) {
            std::fprintf(stderr, "nyq-sim: the simulated line refused %zd bytes\n", count);
            return false;
        }
    } else if (ready > 0) {
        // The slave is held open here, so a hang-up means the pty itself is gone.
        return false;
    }
    while (device->Read(buffer, sizeof buffer, &moved) && moved > 0) {
        if (!pty.Send(buffer, moved)) {
            return false;
        }
    }
    uint32_t status = 0;
    lines.SetInputs(device->GetModemStatus(&status) && (status & platform::kModemCtsOn) != 0 ? TIOCM_CTS : 0);
    RunSchedule(NowMs());
    SaveFiles();
    // The log has had every command; a reader that runs for hours keeps none of them.
    emulator->ClearReceived();
    return true;
}

void ServedReader::RunSchedule(uint64_t nowMs) {
    if (hostRaisedRts) {
        for (size_t i = 0; i < setup.unsolicited.size(); ++i) {
            const UnsolicitedFrame& frame = setup.unsolicited[i];
            if (nextUnsolicitedMs[i] == kNever) {
                // Armed once, when the schedule's clock starts.
                nextUnsolicitedMs[i] = rtsRaisedAtMs + frame.atMs;
                continue;
            }
            if (nowMs >= nextUnsolicitedMs[i]) {
                line->SendToHost(sim::FrameAnswer(frame.data));
                nextUnsolicitedMs[i] = frame.periodMs != 0 ? nextUnsolicitedMs[i] + frame.periodMs : kSent;
            }
        }
    }
    if (nowMs >= nextFlapMs) {
        flapReady = !flapReady;
        emulator->SetReady(flapReady);
        nextFlapMs += setup.ctsFlapMs;
    }
}

// Written without blocking, and only into a regular file (the options were checked at the start; this
// holds also when the name was replaced since).
void ServedReader::Save(const std::string& path, const uint8_t* data, size_t size) {
    std::string problem;
    if (!tool::WriteWholeFile(path, data, size, &problem)) {
        std::fprintf(stderr, "nyq-sim: cannot write %s: it %s\n", path.c_str(), problem.c_str());
    }
}

void ServedReader::SaveFiles() {
    if (!setup.saveConfigWordFile.empty()) {
        const sim::ReaderEmulator::ConfigWordBytes word = emulator->ConfigWord();
        if (!wordSaved || word != savedWord) {
            savedWord = word;
            // Tried once per word: a file that cannot take it is reported, not retried on every turn.
            wordSaved = true;
            Save(setup.saveConfigWordFile, word.data(), word.size());
        }
    }
    if (receiver) {
        const bool now = emulator->InDownloadMode();
        if (downloading && !now && !setup.saveFirmwareFile.empty()) {
            Save(setup.saveFirmwareFile, receiver->Image().data(), receiver->Image().size());
        }
        downloading = now;
    }
}

}  // namespace nyq::simtool
