// SPDX-License-Identifier: MIT
// demo: a short tour of the library against whatever reader the options name, best run with --sim:
// readiness, commands, the configuration word and, on the emulator, a card event.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "commands.h"
#include "firmware_images.h"
#include "firmware_receiver.h"
#include "hex_text.h"
#include "process_environment.h"
#include "protocol/command_table.h"
#include "protocol/frame.h"
#include "simulated_reader.h"

namespace nyq::tool {
namespace {

constexpr unsigned kCodeFirmwareVersion = 0;  // a fixed answer of 4 data bytes
constexpr unsigned kCodeEcho = 12;            // a data block in, a variable answer out

// What the watcher thread reports, for the demo's own thread to wait on.
struct EventLog {
    std::mutex mutex;
    std::condition_variable changed;
    int statusEvents = 0;
    int dataEvents = 0;
};

void NYQ_CALLBACK OnCardEvent(NYQHandle /*reader*/, int event, NYQParam param) {
    auto* log = reinterpret_cast<EventLog*>(param);  // NOLINT(performance-no-int-to-ptr)
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        if (event == NYQ_EVENT_DATA) {
            ++log->dataEvents;
        } else {
            ++log->statusEvents;
        }
    }
    log->changed.notify_all();
}

bool ShowCommands(ToolContext& context, NYQHandle reader) {
    std::array<unsigned char, 4> version{};
    if (NYQControl(reader, kCodeFirmwareVersion, nullptr, version.data()) != 1) {
        context.ReportFailure(reader, "control 0");
        return false;
    }
    context.Say(Format("control %u: %s\n", kCodeFirmwareVersion,
                       FormatHexBytes(version.data(), version.size()).c_str()));

    std::array<unsigned char, 5> block{0x00, 0x03, 0x11, 0x22, 0x33};
    std::vector<unsigned char> answer(2 + protocol::kMaxDataLength);
    if (NYQControl(reader, kCodeEcho, block.data(), answer.data()) != 1) {
        context.ReportFailure(reader, "control 12");
        return false;
    }
    const size_t length = 2 + protocol::LengthField(answer.data());
    context.Say(Format("control %u with %s: %s\n", kCodeEcho,
                       FormatHexBytes(block.data(), block.size()).c_str(),
                       FormatHexBytes(answer.data(), length).c_str()));
    return true;
}

bool ShowConfigWord(ToolContext& context, NYQHandle reader) {
    std::array<unsigned char, protocol::kConfigWordSize> word{};
    if (NYQGetconfigureWordRS232(reader, word.data()) != 1) {
        context.ReportFailure(reader, "reading the configuration word");
        return false;
    }
    context.Say(Format("configuration word: %s ...\n", FormatHexBytes(word.data(), 8).c_str()));
    word[0] = static_cast<unsigned char>(word[0] ^ 0xA5);
    if (NYQSetconfigureWordRS232(reader, word.data()) != 1) {
        context.ReportFailure(reader, "writing the configuration word");
        return false;
    }
    std::array<unsigned char, protocol::kConfigWordSize> readBack{};
    if (NYQGetconfigureWordRS232(reader, readBack.data()) != 1) {
        context.ReportFailure(reader, "reading the configuration word back");
        return false;
    }
    context.Say(Format("configuration word written and read back: %s ... %s\n",
                       FormatHexBytes(readBack.data(), 8).c_str(),
                       readBack == word ? "(same)" : "(DIFFERENT)"));
    return readBack == word;
}

// The emulated reader presents a card: it sends a frame of its own, the watcher reports it, and the
// host reads the frame.
bool ShowCardEvent(ToolContext& context, NYQHandle reader, SimulatedReader& simulator) {
    EventLog log;
    if (NYQRegisterISR(reader, OnCardEvent, reinterpret_cast<NYQParam>(&log)) != 1) {
        context.ReportFailure(reader, "registering the card-event callback");
        return false;
    }
    std::vector<uint8_t> frame{0x02, 0x00, 0x04, 0xCA, 0x4D, 0x12, 0x34};
    frame.push_back(NYQCalculateLRC(frame.data(), static_cast<int>(frame.size())));
    simulator.PresentFrame(frame);
    bool signalled = false;
    {
        std::unique_lock<std::mutex> lock(log.mutex);
        signalled =
            log.changed.wait_for(lock, std::chrono::seconds(3), [&log] { return log.dataEvents > 0; });
    }
    std::vector<unsigned char> received(frame.size());
    int got = 0;
    if (signalled) {
        NYQRead(reader, received.data(), static_cast<int>(received.size()), &got);
    }
    NYQUnRegisterISR(reader);
    if (!signalled) {
        context.Say(Format("card event: none reported\n"));
        return false;
    }
    context.Say(Format("card event: data event reported, frame read: %s\n",
                       FormatHexBytes(received.data(), static_cast<size_t>(got)).c_str()));
    return got == static_cast<int>(frame.size());
}

// Progress reports of a download, counted on the host's thread.
struct ProgressLog {
    int reports = 0;
    int last = -1;
};

void NYQ_CALLBACK OnProgress(int percent, NYQParam param) {
    auto* log = reinterpret_cast<ProgressLog*>(param);  // NOLINT(performance-no-int-to-ptr)
    ++log->reports;
    log->last = percent;
}

// Downloads a firmware file made for the occasion into the emulated reader and compares what the
// reader received with the file's records.
bool ShowFirmwareDownload(ToolContext& context, NYQHandle reader, SimulatedReader& simulator) {
    sim::HexFirmwareOptions options;
    options.dataRecords = 40;
    const std::string text = sim::MakeHexFirmware(options);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("nyqctl-demo-" + std::to_string(ProcessNumber()) + ".hex");
    if (!sim::WriteFirmwareFile(path.string(), text)) {
        context.Say(Format("firmware: cannot write %s\n", path.string().c_str()));
        return false;
    }
    sim::FirmwareReceiver receiver(sim::FirmwareFormat::kHex);
    simulator.SetDownloadMode(&receiver);
    ProgressLog progress;
    const std::string pathText = path.string();
    FirmwareRequest request{pathText.c_str(), NYQ_FIRMWARE_HEX, OnProgress,
                            reinterpret_cast<NYQParam>(&progress)};
    const int result = NYQControl(reader, protocol::kFirmwareDownloadCode,
                                  reinterpret_cast<unsigned char*>(&request), nullptr);
    simulator.SetDownloadMode(nullptr);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (result != 1) {
        context.ReportFailure(reader, "the firmware download");
        return false;
    }
    const std::vector<uint8_t> image = receiver.Image();
    const std::string expected = sim::JoinedHexRecords(text);
    const bool same = std::string(image.begin(), image.end()) == expected;
    context.Say(Format("firmware: %zu records downloaded, %d progress reports ending at %d%%, %s\n",
                       receiver.RecordsReceived(), progress.reports, progress.last,
                       same ? "received exactly as in the file" : "RECEIVED DIFFERENTLY"));
    return same;
}

int RunDemo(ToolContext& context) {
    int major = 0;
    int minor = 0;
    NYQGetVersion(&major, &minor);
    context.Say(
        Format("NYQLib %d.%d%s\n", major, minor, context.Simulated() ? ", built-in reader emulator" : ""));
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitNoPort;
    }
    context.Say(Format("open: reader ready: %s\n", NYQGetStatus(reader) == 1 ? "yes" : "no"));
    bool good = ShowCommands(context, reader) && ShowConfigWord(context, reader);
    if (good && context.Simulator() != nullptr) {
        good = ShowCardEvent(context, reader, *context.Simulator()) &&
               ShowFirmwareDownload(context, reader, *context.Simulator());
    }
    context.CloseReader();
    context.Say("closed\n");
    good = ShowPs2Channel(context) && good;
    JsonRecord record;
    record.Set("ok", good).Set("emulator", context.Simulated());
    if (!good) {
        record.Set("exit", kExitFailed);
    }
    context.Emit(record, "");
    return good ? kExitOk : kExitFailed;
}

}  // namespace

void AddDemoCommand(CLI::App& app, ToolContext& context) {
    app.add_subcommand("demo", "a short tour of the library (try it with --sim)")->callback([&context] {
        context.exitStatus = RunDemo(context);
    });
}

}  // namespace nyq::tool
