// SPDX-License-Identifier: MIT
#include "support/pty_reader.h"

#include <poll.h>
#include <unistd.h>

#include <utility>

#include "platform/posix/posix_serial_device.h"

namespace nyq::bench {
namespace {

// How often the idle responder looks for its stop: seldom, so that it costs next to nothing.
constexpr int kStopCheckMs = 250;

// Forwards everything to the pty's device; only the modem lines' results are its own.
class LinesOnPty final : public platform::SerialDevice {
  public:
    explicit LinesOnPty(std::unique_ptr<platform::SerialDevice> pty) : pty(std::move(pty)) {}

    bool SetupQueues(uint32_t receiveQueue, uint32_t transmitQueue) override {
        return pty->SetupQueues(receiveQueue, transmitQueue);
    }
    bool ApplyLineSettings(const platform::LineSettings& settings) override {
        return pty->ApplyLineSettings(settings);
    }
    bool SetTimeouts(const platform::CommTimeouts& timeouts) override { return pty->SetTimeouts(timeouts); }
    bool GetTimeouts(platform::CommTimeouts* timeouts) override { return pty->GetTimeouts(timeouts); }
    bool Purge(uint32_t flags) override { return pty->Purge(flags); }
    bool EscapeFunction(platform::LineFunction function) override {
        (void)pty->EscapeFunction(function);  // the system call a serial port would take
        return true;
    }
    bool GetModemStatus(uint32_t* status) override {
        (void)pty->GetModemStatus(status);
        *status = platform::kModemCtsOn;
        return true;
    }
    bool Read(void* buffer, uint32_t length, uint32_t* transferred) override {
        return pty->Read(buffer, length, transferred);
    }
    bool Write(const void* data, uint32_t length, uint32_t* transferred) override {
        return pty->Write(data, length, transferred);
    }
    bool ReadByteInterruptibly(uint8_t* byte, uint32_t* transferred) override {
        return pty->ReadByteInterruptibly(byte, transferred);
    }
    void InterruptRead() override { pty->InterruptRead(); }
    void ClearReadInterrupt() override { pty->ClearReadInterrupt(); }

  private:
    std::unique_ptr<platform::SerialDevice> pty;
};

}  // namespace

PtyReader::PtyReader() {
    if (pty.IsOpen()) {
        responder = std::thread([this] { Answer(); });
    }
}

PtyReader::~PtyReader() {
    stop = true;
    if (responder.joinable()) {
        responder.join();
    }
}

void PtyReader::Answer() {
    int pending = 0;
    while (!stop.load()) {
        pollfd entry{pty.MasterFd(), POLLIN, 0};
        if (poll(&entry, 1, kStopCheckMs) <= 0) {
            continue;
        }
        unsigned char bytes[256];
        const ssize_t got = read(pty.MasterFd(), bytes, sizeof bytes);
        if (got <= 0) {
            continue;
        }
        pending += static_cast<int>(got);
        while (pending >= kCommandFrameSize) {
            pending -= kCommandFrameSize;
            (void)pty.Send(kStatusAnswer, sizeof kStatusAnswer);
            ++answered;
        }
    }
}

std::unique_ptr<platform::SerialDevice> PtyPlatform::OpenSerial(int portNumber) {
    if (portNumber != 3) {
        return nullptr;
    }
    std::unique_ptr<platform::SerialDevice> device = platform::OpenPosixSerialDevice(slavePath);
    if (!device) {
        return nullptr;
    }
    return std::make_unique<LinesOnPty>(std::move(device));
}

}  // namespace nyq::bench
