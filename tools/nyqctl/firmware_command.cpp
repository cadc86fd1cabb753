// firmware FILE [--bin]: a firmware download through NYQControl code 17, with a progress bar fed by the
// library's progress reports. With --sim a firmware receiver takes the download behind the emulator.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "firmware_receiver.h"
#include "progress_bar.h"
#include "protocol/command_table.h"
#include "simulated_reader.h"

namespace nyq::tool {
namespace {

struct FirmwareOptions {
    std::string path;
    bool binary = false;
};

int RunFirmware(ToolContext& context, const FirmwareOptions& options) {
    NYQHandle reader = context.OpenReader();
    if (reader == nullptr) {
        return kExitFailed;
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
    request.fileFormat = options.binary ? NYQ_FIRMWARE_BIN : NYQ_FIRMWARE_HEX;
    request.progressCallback = &ProgressBar::OnReport;
    request.progressParam = reinterpret_cast<NYQParam>(&bar);
    const bool done = NYQControl(reader, protocol::kFirmwareDownloadCode,
                                 reinterpret_cast<unsigned char*>(&request), nullptr) == 1;
    bar.Finish();
    if (receiver) {
        context.Simulator()->SetDownloadMode(nullptr);
    }
    if (!done) {
        return context.ReportFailure(reader, "firmware download of " + options.path);
    }
    std::printf("firmware %s sent\n", options.path.c_str());
    if (receiver) {
        std::printf("the simulated reader took %zu records, %zu bytes\n", receiver->Records().size(),
                    receiver->Image().size());
    }
    return kExitOk;
}

}  // namespace

void AddFirmwareCommand(CLI::App& app, ToolContext& context) {
    auto options = std::make_shared<FirmwareOptions>();
    auto* firmware = app.add_subcommand("firmware", "download firmware into the reader (NYQControl code 17)");
    firmware->add_option("FILE", options->path, "Intel HEX firmware file, or a binary image with --bin")
        ->required();
    firmware->add_flag("--bin", options->binary, "FILE is a binary image file");
    firmware->callback([&context, options] { context.exitStatus = RunFirmware(context, *options); });
}

}  // namespace nyq::tool
