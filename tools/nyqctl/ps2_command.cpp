// SPDX-License-Identifier: MIT
// ps2 info | ps2 config get FILE | ps2 config set FILE | ps2 firmware FILE: the reader in the PS/2
// keyboard line, through NYQOpenPS2 and NYQControlPS2. With --sim a simulated keyboard controller with
// a PS/2 reader behind it stands in for TVicHW32, in real time. The PS/2 functions keep no error code,
// so a failure is reported by the command that failed alone. The channel stays open for the steps of a
// run, as the reader does.
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NYQLib.h"
#include "commands.h"
#include "firmware_images.h"
#include "firmware_verdict.h"
#include "hex_text.h"
#include "process_environment.h"
#include "progress_bar.h"
#include "ps2/ps2_protocol.h"
#include "ps2_connection.h"
#include "ps2_reader.h"
#include "word_file.h"

namespace nyq::tool {
namespace {

using Info = std::array<unsigned char, ps2::kInfoValueSize>;

int Failed(ToolContext& context, const std::string& what, const JsonRecord& details = {}) {
    JsonRecord record;
    record.Set("failed", what).Merge(details);
    return context.ReportProblem(kExitFailed, what + " failed", record);
}

bool ReadInfo(const Ps2Connection& connection, Info* info) {
    return NYQControlPS2(connection.Handle(), NYQ_PS2_READ_INFO, nullptr, info->data()) == 1;
}

bool ReadWord(const Ps2Connection& connection, Word* word) {
    word->assign(ps2::kConfigWordSize, 0);
    return NYQControlPS2(connection.Handle(), NYQ_PS2_READ_CONFIG, nullptr, word->data()) == 1;
}

bool WriteWord(const Ps2Connection& connection, Word word) {
    return NYQControlPS2(connection.Handle(), NYQ_PS2_WRITE_CONFIG, word.data(), nullptr) == 1;
}

bool Download(const Ps2Connection& connection, const std::string& path, ProgressCallback callback,
              NYQParam param) {
    FirmwareRequest request{path.c_str(), NYQ_FIRMWARE_BIN, callback, param};
    return NYQControlPS2(connection.Handle(), NYQ_PS2_DOWNLOAD_FIRMWARE,
                         reinterpret_cast<unsigned char*>(&request), nullptr) == 1;
}

int RunInfo(ToolContext& context) {
    const Ps2Connection* connection = context.OpenPs2Channel();
    if (connection == nullptr) {
        return kExitNoPort;
    }
    Info info{};
    const auto start = std::chrono::steady_clock::now();
    if (!ReadInfo(*connection, &info)) {
        return Failed(context, "ps2 info");
    }
    JsonRecord record;
    record.Set("data", HexDigits(info.data(), info.size())).Set("ms", MsSince(start));
    context.Emit(record, "information value: " + FormatHexBytes(info.data(), info.size()) + "\n");
    return kExitOk;
}

int RunConfigGet(ToolContext& context, const std::string& path) {
    const int usable = CheckWordOutput(context, path);
    if (usable != kExitOk) {
        return usable;
    }
    const Ps2Connection* connection = context.OpenPs2Channel();
    if (connection == nullptr) {
        return kExitNoPort;
    }
    Word word;
    const auto start = std::chrono::steady_clock::now();
    if (!ReadWord(*connection, &word)) {
        return Failed(context, "ps2 config get");
    }
    const double ms = MsSince(start);
    return SaveAndReportWord(context, path, word, ms, "configuration word read over PS/2 into");
}

int RunConfigSet(ToolContext& context, const std::string& path) {
    Word word;
    const int loaded = LoadWordFile(context, path, &word);
    if (loaded != kExitOk) {
        return loaded;
    }
    const Ps2Connection* connection = context.OpenPs2Channel();
    if (connection == nullptr) {
        return kExitNoPort;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!WriteWord(*connection, word)) {
        return Failed(context, "ps2 config set");
    }
    JsonRecord record;
    record.Set("file", path).Set("data", HexDigits(word.data(), word.size())).Set("ms", MsSince(start));
    context.Emit(record, "configuration word from " + path + " written over PS/2:\n" + WordText(word));
    return kExitOk;
}

int RunFirmware(ToolContext& context, const std::string& path) {
    const int usable = RefuseUnusableFirmware(context, path, NYQ_FIRMWARE_BIN, FirmwareTest::kAsAFile);
    if (usable != kExitOk) {
        return usable;
    }
    const Ps2Connection* connection = context.OpenPs2Channel();
    if (connection == nullptr) {
        return kExitNoPort;
    }
    ProgressBar bar;
    const auto start = std::chrono::steady_clock::now();
    const bool done = Download(*connection, path, &ProgressBar::OnReport, bar.Param());
    bar.Finish();
    if (!done) {
        // The PS/2 download reads the image whole and then sends its records as they stand, testing
        // only their lengths on the way: the file test names the cause when the file itself was
        // refused, before any record; after that the reader's refusal is as likely.
        const FirmwareVerdict verdict = TestFirmwareFile(path, NYQ_FIRMWARE_BIN);
        JsonRecord details;
        details.Set("file", path);
        if (verdict.fileRefused) {
            std::fprintf(stderr, "nyqctl: %s refused: %s\n", path.c_str(), verdict.reason.c_str());
            details.Merge(verdict.Fields(NYQ_FIRMWARE_BIN));
        }
        return Failed(context, "ps2 firmware download of " + path, details);
    }
    JsonRecord record;
    record.Set("file", path).Set("format", FirmwareFormatName(NYQ_FIRMWARE_BIN)).Set("ms", MsSince(start));
    std::string text = "firmware " + path + " sent over PS/2\n";
    if (const sim::SimPs2Reader* reader = connection->Reader()) {
        const size_t records = reader->RecordsTaken().size();
        const size_t bytes = reader->ImageTaken().size();
        record.Set("records", records).Set("bytes", bytes);
        text += Format("the simulated reader took %zu records, %zu bytes\n", records, bytes);
    }
    context.Emit(record, text);
    return kExitOk;
}

// The demo's firmware: a small binary image, written for the occasion.
std::string WriteDemoImage(std::vector<uint8_t>* image) {
    sim::BinaryFirmwareOptions options;
    options.records = 8;
    options.recordLength = 24;
    *image = sim::MakeBinaryFirmware(options);
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("nyqctl-demo-ps2-" + std::to_string(ProcessNumber()) + ".bin");
    return sim::WriteFirmwareFile(path.string(), *image) ? path.string() : std::string();
}

void NYQ_CALLBACK CountReport(int percent, NYQParam param) {
    *reinterpret_cast<int*>(param) = percent;  // NOLINT(performance-no-int-to-ptr)
}

bool ShowDemoDownload(ToolContext& context, const Ps2Connection& connection) {
    std::vector<uint8_t> image;
    const std::string path = WriteDemoImage(&image);
    if (path.empty()) {
        context.Say("PS/2 firmware: cannot write the image\n");
        return false;
    }
    int last = -1;
    const bool done = Download(connection, path, &CountReport, reinterpret_cast<NYQParam>(&last));
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    const bool same = done && connection.Reader()->ImageTaken() == image;
    context.Say(Format("PS/2 firmware: %s, progress ending at %d%%, %s\n", done ? "downloaded" : "FAILED",
                       last, same ? "received exactly as in the file" : "RECEIVED DIFFERENTLY"));
    return same;
}

// config get FILE | config set FILE under `parent`.
void AddWordCommands(CLI::App* parent, ToolContext& context) {
    auto* config = parent->add_subcommand("config", "read or write the configuration word over PS/2");
    config->require_subcommand(1);
    auto getPath = std::make_shared<std::string>();
    auto* get = config->add_subcommand("get", "read the word into FILE (128 bytes, binary)");
    get->add_option("FILE", *getPath, "file that receives the word")->required();
    get->callback([&context, getPath] { context.exitStatus = RunConfigGet(context, *getPath); });
    auto setPath = std::make_shared<std::string>();
    auto* set = config->add_subcommand("set", "write the word from FILE (exactly 128 bytes, binary)");
    set->add_option("FILE", *setPath, "file that holds the word")->required();
    set->callback([&context, setPath] { context.exitStatus = RunConfigSet(context, *setPath); });
}

}  // namespace

bool ShowPs2Channel(ToolContext& context) {
    if (!context.Simulated()) {
        NYQPS2Handle handle = NYQOpenPS2();
        context.Say(Format("PS/2: %s\n", handle != nullptr ? "a keyboard-line channel opened"
                                                           : "no keyboard-line channel here"));
        NYQClosePS2(handle);
        return true;
    }
    Ps2Connection connection(true, context.Trace());
    Info info{};
    Word word;
    if (connection.Handle() == nullptr || !ReadInfo(connection, &info) || !ReadWord(connection, &word)) {
        context.Say("PS/2: the simulated reader did not answer\n");
        return false;
    }
    context.Say("PS/2 information value: " + FormatHexBytes(info.data(), info.size()) + "\n");
    word[0] = static_cast<unsigned char>(word[0] ^ 0x5A);
    Word readBack;
    if (!WriteWord(connection, word) || !ReadWord(connection, &readBack)) {
        context.Say("PS/2: the configuration word could not be written and read back\n");
        return false;
    }
    context.Say(Format("PS/2 configuration word written and read back: %s ... %s\n",
                       FormatHexBytes(readBack.data(), 8).c_str(),
                       readBack == word ? "(same)" : "(DIFFERENT)"));
    return readBack == word && ShowDemoDownload(context, connection);
}

void AddPs2Command(CLI::App& app, ToolContext& context) {
    auto* ps2 = app.add_subcommand("ps2", "the reader in the PS/2 keyboard line (NYQControlPS2)");
    ps2->require_subcommand(1);
    ps2->add_subcommand("info", "read the reader's 4-byte information value")->callback([&context] {
        context.exitStatus = RunInfo(context);
    });
    AddWordCommands(ps2, context);
    auto firmwarePath = std::make_shared<std::string>();
    auto* firmware =
        ps2->add_subcommand("firmware", "download a binary image file into the reader over PS/2");
    firmware->add_option("FILE", *firmwarePath, "binary image file")->required();
    firmware->callback(
        [&context, firmwarePath] { context.exitStatus = RunFirmware(context, *firmwarePath); });
}

}  // namespace nyq::tool
