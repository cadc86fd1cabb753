// The far end of the COM port that the Windows tests use for reader commands: the reader emulator of
// the simulated devices, served over a pseudo-terminal. It answers every command of the reader's
// command table, keeps a configuration word, and takes a binary firmware download into a firmware
// receiver. The image it expects is written to FIRMWARE at the start; after each download it prints
// whether what it received "matches" that image or "differs" from it.
//
// Usage: nyq_pty_reader LINK SECONDS FIRMWARE
// Creates the symbolic link LINK to the pty's slave once it is ready, and ends after SECONDS.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "firmware_images.h"
#include "firmware_receiver.h"
#include "platform/platform.h"
#include "pty_endpoint.h"
#include "reader_emulator.h"
#include "sim_serial_line.h"

namespace {

// What the checks download: four records of 16 bytes.
nyq::sim::BinaryFirmwareOptions FirmwareOptions() {
    nyq::sim::BinaryFirmwareOptions options;
    options.records = 4;
    options.recordLength = 16;
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace nyq;
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LINK SECONDS FIRMWARE\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> image = sim::MakeBinaryFirmware(FirmwareOptions());
    if (!sim::WriteFirmwareFile(argv[3], image)) {
        std::perror(argv[3]);
        return 1;
    }

    // The emulator on a simulated line in real time; this program is the line's host side and carries
    // its bytes to and from the pty.
    auto line = std::make_shared<sim::SimSerialLine>();
    sim::ReaderEmulator emulator(*line);
    sim::FirmwareReceiver receiver(sim::FirmwareFormat::kBinary);
    receiver.LeaveAfter(FirmwareOptions().records);
    emulator.SetDownloadMode(&receiver);
    emulator.Attach();
    std::unique_ptr<platform::SerialDevice> device = line->OpenDevice();
    platform::CommTimeouts returnAtOnce;
    returnAtOnce.readIntervalTimeout = platform::kMaxTimeout;
    // RTS high: the reader is out of reset. The port's own modem lines are the test's business.
    if (!device || !device->SetTimeouts(returnAtOnce) ||
        !device->EscapeFunction(platform::LineFunction::kSetRts)) {
        std::fprintf(stderr, "the simulated line does not open\n");
        return 1;
    }

    wintest::PtyEndpoint port;
    if (!port.Open(argv[1])) {
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    bool downloading = false;
    unsigned char buffer[4096];
    while (Clock::now() < end) {
        const size_t count = port.ReadSome(buffer, sizeof buffer, 5);
        uint32_t moved = 0;
        if (count > 0 && !device->Write(buffer, static_cast<uint32_t>(count), &moved)) {
            std::fprintf(stderr, "the simulated line refused %zu bytes\n", count);
            return 1;
        }
        while (device->Read(buffer, sizeof buffer, &moved) && moved > 0) {
            if (!port.WriteAll(buffer, moved)) {
                return 1;
            }
        }
        if (emulator.InDownloadMode() != downloading) {
            downloading = !downloading;
            if (!downloading) {
                std::printf("firmware download of %zu records %s the image\n", receiver.Records().size(),
                            receiver.Image() == image ? "matches" : "differs from");
                std::fflush(stdout);
            }
        }
    }
    emulator.SetDownloadMode(nullptr);
    emulator.Detach();
    return 0;
}
