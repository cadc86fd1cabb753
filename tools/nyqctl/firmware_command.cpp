// SPDX-License-Identifier: MIT
// firmware FILE [--bin] [--check]: a firmware download through NYQControl code 17, with a progress bar fed
// by the library's progress reports. With --sim a firmware receiver takes the download behind the
// emulator. --check runs only the library's test of the file, without a reader, and says why a file
// would be refused; a download that the library refuses says the same.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "firmware_receiver.h"
#include "firmware_verdict.h"
#include "progress_bar.h"
#include "protocol/command_table.h"
#include "simulated_reader.h"

namespace nyq::tool {
namespace {

struct FirmwareOptions {
    std::string path;
    bool binary = false;
    bool checkOnly = false;
};

int FileFormat(const FirmwareOptions& options) {
    return options.binary ? NYQ_FIRMWARE_BIN : NYQ_FIRMWARE_HEX;
}

int RunCheck(ToolContext& context, const FirmwareOptions& options) {
    // The check is the whole command: before a script runs, there is nothing to test ahead of it.
    if (context.CheckingOnly()) {
        return kExitOk;
    }
    const int format = FileFormat(options);
    const FirmwareVerdict verdict = TestFirmwareFile(options.path, format);
    JsonRecord record;
    record.Set("file", options.path).Merge(verdict.Fields(format));
    if (verdict.passed) {
        context.Emit(record, options.path + ": " + verdict.reason + "\n");
        return kExitOk;
    }
    // A file that could not be read at all is a file error; one that was read and refused, a refusal.
    const int status = verdict.unreadable ? kExitFileError : kExitFailed;
    record.Set("ok", false).Set("exit", status);
    context.Emit(record, options.path + ": refused: " + verdict.reason + "\n");
    return status;
}

int RunFirmware(ToolContext& context, const FirmwareOptions& options) {
    const int usable = RefuseUnusableFirmware(context, options.path, FileFormat(options));
    if (usable != kExitOk) {
        return usable;
    }
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitNoPort;
    }
    std::unique_ptr<sim::FirmwareReceiver> receiver;
    if (context.Simulator() != nullptr) {
        receiver = std::make_unique<sim::FirmwareReceiver>(options.binary ? sim::FirmwareFormat::kBinary
                                                                          : sim::FirmwareFormat::kHex);
        context.Simulator()->SetDownloadMode(receiver.get());
    }
    ProgressBar bar;
    FirmwareRequest request{};
    request.filePath = options.path.c_str();
    request.fileFormat = FileFormat(options);
    request.progressCallback = &ProgressBar::OnReport;
    request.progressParam = reinterpret_cast<NYQParam>(&bar);
    const auto start = std::chrono::steady_clock::now();
    const bool done = NYQControl(reader, protocol::kFirmwareDownloadCode,
                                 reinterpret_cast<unsigned char*>(&request), nullptr) == 1;
    bar.Finish();
    if (receiver) {
        context.Simulator()->SetDownloadMode(nullptr);
    }
    if (!done) {
        // A download that made no report was refused in its test of the file: the same test says why.
        const FirmwareVerdict verdict = TestFirmwareFile(options.path, FileFormat(options));
        JsonRecord details;
        if (!bar.AnyReport() && !verdict.passed) {
            std::fprintf(stderr, "nyqctl: %s refused: %s\n", options.path.c_str(), verdict.reason.c_str());
            details.Set("file", options.path).Merge(verdict.Fields(FileFormat(options)));
        }
        return context.ReportFailure(reader, "firmware download of " + options.path, details);
    }
    JsonRecord record;
    record.Set("file", options.path)
        .Set("format", FirmwareFormatName(FileFormat(options)))
        .Set("ms", MsSince(start));
    std::string text = "firmware " + options.path + " sent\n";
    if (receiver) {
        record.Set("records", receiver->Records().size()).Set("bytes", receiver->Image().size());
        text += Format("the simulated reader took %zu records, %zu bytes\n", receiver->Records().size(),
                       receiver->Image().size());
    }
    context.Emit(record, text);
    return kExitOk;
}

}  // namespace

void AddFirmwareCommand(CLI::App& app, ToolContext& context) {
    auto options = std::make_shared<FirmwareOptions>();
    auto* firmware = app.add_subcommand("firmware", "download firmware into the reader (NYQControl code 17)");
    firmware->add_option("FILE", options->path, "Intel HEX firmware file, or a binary image with --bin")
        ->required();
    firmware->add_flag("--bin", options->binary, "FILE is a binary image file");
    firmware->add_flag(
        "--check", options->checkOnly,
        "only test FILE as a download would, without a reader, and say why it would be refused");
    firmware->callback([&context, options] {
        context.exitStatus =
            options->checkOnly ? RunCheck(context, *options) : RunFirmware(context, *options);
    });
}

}  // namespace nyq::tool
