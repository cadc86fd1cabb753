// SPDX-License-Identifier: MIT
// Firmware downloads over a simulated line at 115 200 baud with the line-speed model on, on a virtual
// clock. The modelled time of a download is set by the bytes on the wire alone, so the ratio of the
// modelled time to the time that the records and their acknowledgements need on the wire shows any
// wait the download adds (it should stay within a few per cent of 1); the real CPU time per record
// shows what the host side costs, and cpu_to_wire sets it against the wire time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "NYQLib.h"
#include "firmware_images.h"
#include "firmware_receiver.h"
#include "process_cpu_time.h"
#include "protocol/command_table.h"
#include "protocol/frame.h"
#include "reader_emulator.h"
#include "session/reader_open.h"
#include "sim_platform.h"
#include "virtual_clock.h"

namespace nyq {
namespace {

constexpr int kBaudRate = 115200;
constexpr double kBitsPerByte = 10.0;  // start bit, 8 data bits, stop bit
// The start command and its answer.
constexpr size_t kStartExchangeBytes =
    protocol::kCommandHeaderSize + protocol::kLrcSize + protocol::kStatusAnswerSize;
constexpr size_t kAcknowledgementBytes = protocol::kStatusAnswerSize;

double WireSeconds(size_t bytes) {
    return static_cast<double>(bytes) * kBitsPerByte / kBaudRate;
}

// A reader with a firmware receiver on a modelled 115 200 baud line, and a session open on it.
class ModelledReader {
  public:
    explicit ModelledReader(sim::FirmwareFormat format)
        : platform(&clock), line(platform.AttachNewLine(3)), emulator(*line), receiver(format) {
        line->SetLineSpeedModel(true);
        emulator.Attach();
        emulator.SetDownloadMode(&receiver);
        handle = ToHandle(OpenReader("COM3", kBaudRate, NYQ_PARITY_NONE, 1000, platform));
    }
    ModelledReader(const ModelledReader&) = delete;
    ModelledReader& operator=(const ModelledReader&) = delete;
    ~ModelledReader() {
        if (handle != nullptr) {
            NYQClose(handle);
        }
        emulator.SetDownloadMode(nullptr);
    }

    // One download; false if it failed. `modelledSeconds` receives its time on the virtual clock.
    bool Download(const std::string& path, int fileFormat, double* modelledSeconds) {
        FirmwareRequest request{};
        request.filePath = path.c_str();
        request.fileFormat = fileFormat;
        const uint64_t startUs = clock.NowUs();
        const bool done = NYQControl(handle, protocol::kFirmwareDownloadCode,
                                     reinterpret_cast<unsigned char*>(&request), nullptr) == 1;
        *modelledSeconds = static_cast<double>(clock.NowUs() - startUs) / 1e6;
        return done;
    }

    sim::VirtualClock clock;
    sim::SimPlatform platform;
    std::shared_ptr<sim::SimSerialLine> line;
    sim::ReaderEmulator emulator;
    sim::FirmwareReceiver receiver;
    NYQHandle handle = nullptr;
};

// Runs the download of `path` in every iteration and reports the counters.
void RunDownloads(benchmark::State& state, sim::FirmwareFormat format, const std::string& path,
                  int fileFormat, size_t records, size_t recordBytes) {
    ModelledReader reader(format);
    if (reader.handle == nullptr) {
        state.SkipWithError("the simulated reader could not be opened");
        return;
    }
    reader.receiver.LeaveAfter(records);
    const double wire = WireSeconds(kStartExchangeBytes + recordBytes + records * kAcknowledgementBytes);
    double modelled = 0.0;
    double cpu = 0.0;
    for (auto _ : state) {
        double once = 0.0;
        const double cpuStart = bench::ProcessCpuSeconds();
        if (!reader.Download(path, fileFormat, &once)) {
            state.SkipWithError("the download failed");
            return;
        }
        cpu += bench::ProcessCpuSeconds() - cpuStart;
        modelled += once;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["records"] = static_cast<double>(records);
    state.counters["wire_s"] = wire;
    state.counters["modelled_s"] = modelled / iterations;
    state.counters["modelled_to_wire"] = modelled / iterations / wire;
    state.counters["cpu_us_per_record"] = cpu / iterations / static_cast<double>(records) * 1e6;
    state.counters["cpu_to_wire"] = cpu / iterations / wire;
}

std::string TempFile(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/nyq_bench_" + name;
}

void BM_HexDownload(benchmark::State& state) {
    sim::HexFirmwareOptions options;
    options.dataRecords = static_cast<size_t>(state.range(0));
    options.bytesPerRecord = 32;
    options.crlf = true;
    const std::string text = sim::MakeHexFirmware(options);
    const std::string path = TempFile("download.hex");
    if (!sim::WriteFirmwareFile(path, text)) {
        state.SkipWithError("the firmware file could not be written");
        return;
    }
    const std::vector<std::string> records = sim::HexTokens(text);
    RunDownloads(state, sim::FirmwareFormat::kHex, path, NYQ_FIRMWARE_HEX, records.size(),
                 sim::JoinedHexRecords(text).size());
    std::remove(path.c_str());
}
BENCHMARK(BM_HexDownload)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_BinDownload(benchmark::State& state) {
    sim::BinaryFirmwareOptions options;
    options.records = static_cast<size_t>(state.range(0));
    options.recordLength = 40;
    const std::vector<uint8_t> image = sim::MakeBinaryFirmware(options);
    const std::string path = TempFile("download.bin");
    if (!sim::WriteFirmwareFile(path, image)) {
        state.SkipWithError("the firmware image could not be written");
        return;
    }
    RunDownloads(state, sim::FirmwareFormat::kBinary, path, NYQ_FIRMWARE_BIN, options.records, image.size());
    std::remove(path.c_str());
}
BENCHMARK(BM_BinDownload)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace nyq
