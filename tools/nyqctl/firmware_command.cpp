// firmware FILE [--bin]: a firmware download through NYQControl code 17, with a progress bar fed by the
// library's progress reports. With --sim a firmware receiver takes the download behind the emulator.
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "firmware_receiver.h"
#include "process_environment.h"
#include "protocol/command_table.h"
#include "simulated_reader.h"

namespace nyq::tool {
namespace {

constexpr size_t kBarWidth = 40;

// Draws the bar on standard error: on a terminal one line that each report rewrites, elsewhere (a log)
// a line for every tenth of the way.
class ProgressBar {
  public:
    ProgressBar() : terminal(StandardErrorIsTerminal()) {}

    static void NYQ_CALLBACK OnReport(int percent, NYQParam param) {
        // The host's value carries the bar's address, as the library hands it back unchanged.
        reinterpret_cast<ProgressBar*>(param)->Draw(percent);  // NOLINT(performance-no-int-to-ptr)
    }

    void Draw(int percent) {
        if (percent == shown) {
            return;
        }
        const int clamped = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
        const bool newTenth = shown < 0 || clamped / 10 != shown / 10;
        shown = clamped;
        const std::string bar = Bar(clamped);
        if (terminal) {
            std::fprintf(stderr, "\r%s", bar.c_str());
            drawn = true;
        } else if (newTenth) {
            std::fprintf(stderr, "%s\n", bar.c_str());
        }
        std::fflush(stderr);
    }

    // Ends the bar's line so that what follows starts on a line of its own.
    void Finish() const {
        if (drawn) {
            std::fprintf(stderr, "\n");
        }
    }

  private:
    static std::string Bar(int percent) {
        const auto filled = static_cast<size_t>(percent * kBarWidth / 100);
        char number[8];
        std::snprintf(number, sizeof number, "%3d%%", percent);
        return "firmware [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " + number;
    }

    bool terminal;
    int shown = -1;
    bool drawn = false;
};

struct FirmwareOptions {
    std::string path;
    bool binary = false;
};

int RunFirmware(ToolContext& context, const FirmwareOptions& options) {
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
    request.fileFormat = options.binary ? NYQ_FIRMWARE_BIN : NYQ_FIRMWARE_HEX;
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
        return context.ReportFailure(reader, "firmware download of " + options.path);
    }
    JsonRecord record;
    record.Set("file", options.path).Set("format", options.binary ? "bin" : "hex").Set("ms", MsSince(start));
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
    firmware->callback([&context, options] { context.exitStatus = RunFirmware(context, *options); });
}

}  // namespace nyq::tool
