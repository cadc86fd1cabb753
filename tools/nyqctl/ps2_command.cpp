// ps2 info | ps2 config get FILE | ps2 config set FILE | ps2 firmware FILE: the reader in the PS/2
// keyboard line, through NYQOpenPS2 and NYQControlPS2. With --sim a simulated keyboard controller with
// a PS/2 reader behind it stands in for TVicHW32, in real time. The PS/2 functions keep no error code,
// so a failure is reported by the command that failed alone.
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NYQLib.h"
#include "commands.h"
#include "firmware_images.h"
#include "hex_text.h"
#include "process_environment.h"
#include "progress_bar.h"
#include "ps2/ps2_channel_source.h"
#include "ps2/ps2_protocol.h"
#include "ps2_controller.h"
#include "word_file.h"

namespace nyq::tool {
namespace {

// A PS/2 channel for one command, on the system's hardware access or, with --sim, on a simulated
// controller that the library's seam holds for as long as the channel is open.
class Ps2Connection {
  public:
    explicit Ps2Connection(bool simulated) {
        if (simulated) {
            controller = std::make_unique<sim::SimPs2Controller>(platform::OsPlatform().GetClock());
            ps2::UseHardwareForNewChannels(controller.get(), nullptr);
        }
        handle = NYQOpenPS2();
        if (handle == nullptr) {
            std::fprintf(stderr, "nyqctl: NYQOpenPS2 opened no channel%s\n",
                         simulated ? "" : " (no TVicHW32 here; --sim simulates the keyboard controller)");
        }
    }
    Ps2Connection(const Ps2Connection&) = delete;
    Ps2Connection& operator=(const Ps2Connection&) = delete;
    ~Ps2Connection() {
        NYQClosePS2(handle);
        if (controller) {
            ps2::UseHardwareForNewChannels(nullptr, nullptr);
        }
    }

    NYQPS2Handle Handle() const { return handle; }
    // The reader behind the simulated controller, null without --sim.
    sim::SimPs2Reader* Reader() const { return controller ? &controller->Reader() : nullptr; }

  private:
    std::unique_ptr<sim::SimPs2Controller> controller;
    NYQPS2Handle handle = nullptr;
};

int Failed(const char* what) {
    std::fprintf(stderr, "nyqctl: %s failed\n", what);
    return kExitFailed;
}

bool ReadInfo(const Ps2Connection& connection, std::array<unsigned char, ps2::kInfoValueSize>* info) {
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

int RunInfo(bool simulated) {
    Ps2Connection connection(simulated);
    std::array<unsigned char, ps2::kInfoValueSize> info{};
    if (connection.Handle() == nullptr) {
        return kExitFailed;
    }
    if (!ReadInfo(connection, &info)) {
        return Failed("ps2 info");
    }
    std::printf("information value: %s\n", FormatHexBytes(info.data(), info.size()).c_str());
    return kExitOk;
}

int RunConfigGet(bool simulated, const std::string& path) {
    Ps2Connection connection(simulated);
    Word word;
    if (connection.Handle() == nullptr) {
        return kExitFailed;
    }
    if (!ReadWord(connection, &word)) {
        return Failed("ps2 config get");
    }
    if (!SaveWordFile(path, word)) {
        return kExitFailed;
    }
    std::printf("configuration word read over PS/2 into %s:\n", path.c_str());
    PrintWord(word);
    return kExitOk;
}

int RunConfigSet(bool simulated, const std::string& path) {
    Word word;
    const int loaded = LoadWordFile(path, &word);
    if (loaded != kExitOk) {
        return loaded;
    }
    Ps2Connection connection(simulated);
    if (connection.Handle() == nullptr) {
        return kExitFailed;
    }
    if (!WriteWord(connection, word)) {
        return Failed("ps2 config set");
    }
    std::printf("configuration word from %s written over PS/2:\n", path.c_str());
    PrintWord(word);
    return kExitOk;
}

int RunFirmware(bool simulated, const std::string& path) {
    Ps2Connection connection(simulated);
    if (connection.Handle() == nullptr) {
        return kExitFailed;
    }
    ProgressBar bar;
    const bool done = Download(connection, path, &ProgressBar::OnReport, bar.Param());
    bar.Finish();
    if (!done) {
        return Failed(("ps2 firmware download of " + path).c_str());
    }
    std::printf("firmware %s sent over PS/2\n", path.c_str());
    if (connection.Reader() != nullptr) {
        std::printf("the simulated reader took %zu records, %zu bytes\n",
                    connection.Reader()->RecordsTaken().size(), connection.Reader()->ImageTaken().size());
    }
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
        context.Say(Format("PS/2 firmware: cannot write the image\n"));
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

}  // namespace

bool ShowPs2Channel(ToolContext& context) {
    if (!context.Simulated()) {
        NYQPS2Handle handle = NYQOpenPS2();
        context.Say(Format("PS/2: %s\n", handle != nullptr ? "a keyboard-line channel opened"
                                                           : "no keyboard-line channel here"));
        NYQClosePS2(handle);
        return true;
    }
    Ps2Connection connection(true);
    std::array<unsigned char, ps2::kInfoValueSize> info{};
    Word word;
    if (connection.Handle() == nullptr || !ReadInfo(connection, &info) || !ReadWord(connection, &word)) {
        context.Say(Format("PS/2: the simulated reader did not answer\n"));
        return false;
    }
    context.Say(Format("PS/2 information value: %s\n", FormatHexBytes(info.data(), info.size()).c_str()));
    word[0] = static_cast<unsigned char>(word[0] ^ 0x5A);
    Word readBack;
    if (!WriteWord(connection, word) || !ReadWord(connection, &readBack)) {
        context.Say(Format("PS/2: the configuration word could not be written and read back\n"));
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
        context.exitStatus = RunInfo(context.Simulated());
    });

    auto* config = ps2->add_subcommand("config", "read or write the configuration word over PS/2");
    config->require_subcommand(1);
    auto getPath = std::make_shared<std::string>();
    auto* get = config->add_subcommand("get", "read the word into FILE (128 bytes, binary)");
    get->add_option("FILE", *getPath, "file that receives the word")->required();
    get->callback([&context, getPath] { context.exitStatus = RunConfigGet(context.Simulated(), *getPath); });
    auto setPath = std::make_shared<std::string>();
    auto* set = config->add_subcommand("set", "write the word from FILE (exactly 128 bytes, binary)");
    set->add_option("FILE", *setPath, "file that holds the word")->required();
    set->callback([&context, setPath] { context.exitStatus = RunConfigSet(context.Simulated(), *setPath); });

    auto firmwarePath = std::make_shared<std::string>();
    auto* firmware =
        ps2->add_subcommand("firmware", "download a binary image file into the reader over PS/2");
    firmware->add_option("FILE", *firmwarePath, "binary image file")->required();
    firmware->callback(
        [&context, firmwarePath] { context.exitStatus = RunFirmware(context.Simulated(), *firmwarePath); });
}

}  // namespace nyq::tool
