// SPDX-License-Identifier: MIT
#include "serial/com_session.h"

#include <new>

namespace nyq {
namespace {

// The device name "\\.\COM%d" is built in 10 characters, terminator included: COM1 to COM99.
constexpr int kHighestPortNumber = 99;

}  // namespace

CComSession::CComSession(platform::Platform& platform) : platform(platform) {}

CComSession::~CComSession() {
    Close();
}

bool CComSession::SetSettings(const PortSettings* settings) {
    if (settings == nullptr || !IsValid(*settings)) {
        return false;
    }
    portSettings = *settings;
    return true;
}

bool CComSession::SetDevicePath(const char* path) {
    try {
        devicePath = path != nullptr ? path : "";
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CComSession::GetSettings(PortSettings* settings) const {
    if (settings != nullptr) {
        *settings = portSettings;
    }
}

CComSession::Device CComSession::CurrentDevice() const {
    if (!deviceLock.Lock(platform::kWaitForever)) {
        return nullptr;
    }
    Device device = portHandle;
    deviceLock.Unlock();
    return device;
}

bool CComSession::IsOpen() const {
    return CurrentDevice() != nullptr;
}

bool CComSession::Open() {
    Close();
    return OpenPort();
}

void CComSession::Close() {
    Device closing;
    if (deviceLock.Lock(platform::kWaitForever)) {
        closing = std::move(portHandle);
        deviceLock.Unlock();
    }
    if (!closing) {
        return;
    }
    closing->CancelTransfers();
    // Every other holder is a use in progress, which the cancel has just ended; the last to let go
    // closes the device.
    platform::Clock& clock = platform.GetClock();
    const uint64_t end = clock.NowMs() + kDeviceReleaseWaitMs;
    while (closing.use_count() > 1 && clock.NowMs() < end) {
        clock.SleepMs(1);
    }
    closing.reset();
}

void CComSession::CancelTransfers() {
    const Device device = CurrentDevice();
    if (device) {
        device->CancelTransfers();
    }
}

bool CComSession::OpenPort() {
    // Made with the first open, before any other thread can reach the object.
    if (!deviceLock.Exists() && !deviceLock.Create(platform)) {
        return false;
    }
    Device opened;
    if (platform.IsNetworkPortName(devicePath.c_str())) {
        opened = platform.OpenNetworkSerial(devicePath);
    } else if (!devicePath.empty()) {
        opened = platform.OpenSerialPath(devicePath);
    } else if (portSettings.portIndex >= 0 && portSettings.portIndex < kHighestPortNumber) {
        // Tested before the number is formed: an index near the top of its range has no successor.
        opened = platform.OpenSerial(portSettings.portIndex + 1);
    }
    if (!opened) {
        return false;
    }
    if (!deviceLock.Lock(platform::kWaitForever)) {
        return false;
    }
    portHandle = opened;
    deviceLock.Unlock();
    if (!Configure(&portSettings) || !SetTimeouts(0, 0, 0, 0)) {
        Close();
        return false;
    }
    return true;
}

bool CComSession::Configure(const PortSettings* settings) {
    const Device device = CurrentDevice();
    if (settings == nullptr || !IsValid(*settings) || !device) {
        return false;
    }
    // The queue sizes are a request; a driver that keeps its own is no failure.
    (void)device->SetupQueues(kQueueSize, kQueueSize);
    return device->ApplyLineSettings(ToLineSettings(*settings));
}

bool CComSession::SetTimeouts(int sendTimeout, int sendTotalTimeout, int receiveTimeout,
                              int receiveTotalTimeout) {
    const Device device = CurrentDevice();
    if (!device) {
        return false;
    }
    const auto orDefault = [](int value, int fallback) {
        return static_cast<uint32_t>(value < 1 ? fallback : value);
    };
    platform::CommTimeouts timeouts;
    timeouts.readIntervalTimeout = orDefault(receiveTimeout, kDefaultReceiveTimeout);
    timeouts.readTotalTimeoutMultiplier = orDefault(receiveTimeout, kDefaultReceiveTimeout);
    timeouts.readTotalTimeoutConstant = orDefault(receiveTotalTimeout, kDefaultReceiveTotalTimeout);
    timeouts.writeTotalTimeoutMultiplier = orDefault(sendTimeout, kDefaultSendTimeout);
    timeouts.writeTotalTimeoutConstant = orDefault(sendTotalTimeout, kDefaultSendTotalTimeout);
    return device->SetTimeouts(timeouts);
}

bool CComSession::GetTimeouts(int* sendTimeout, int* sendTotalTimeout, int* receiveTimeout,
                              int* receiveTotalTimeout) {
    platform::CommTimeouts timeouts;
    const Device device = CurrentDevice();
    if (!device || !device->GetTimeouts(&timeouts)) {
        return false;
    }
    const auto store = [](int* target, uint32_t value) {
        if (target != nullptr) {
            *target = static_cast<int>(value);
        }
    };
    store(sendTimeout, timeouts.writeTotalTimeoutMultiplier);
    store(sendTotalTimeout, timeouts.writeTotalTimeoutConstant);
    store(receiveTimeout, timeouts.readTotalTimeoutMultiplier);
    store(receiveTotalTimeout, timeouts.readTotalTimeoutConstant);
    return true;
}

bool CComSession::Purge(bool clearOutput, bool clearInput) {
    const Device device = CurrentDevice();
    if (!device) {
        return false;
    }
    uint32_t flags = 0;
    if (clearOutput) {
        flags |= platform::kPurgeTxClear;
    }
    if (clearInput) {
        flags |= platform::kPurgeRxClear;
    }
    return device->Purge(flags);
}

bool CComSession::SetLines(int dtr, int rts) {
    using platform::LineFunction;
    const Device device = CurrentDevice();
    if (dtr >= 0) {
        if (!device || !device->EscapeFunction(dtr != 0 ? LineFunction::kSetDtr : LineFunction::kClearDtr)) {
            return false;
        }
    }
    if (rts >= 0) {
        if (!device || !device->EscapeFunction(rts != 0 ? LineFunction::kSetRts : LineFunction::kClearRts)) {
            return false;
        }
    }
    return true;
}

bool CComSession::GetModemStatus(uint32_t* status) {
    const Device device = CurrentDevice();
    if (!device || status == nullptr) {
        return false;
    }
    return device->GetModemStatus(status);
}

int CComSession::Write(const void* data, int length) {
    const Device device = CurrentDevice();
    if (!device || data == nullptr || length < 1) {
        return 0;
    }
    return WritePort(*device, data, length);
}

int CComSession::Read(void* buffer, int length) {
    const Device device = CurrentDevice();
    if (!device || buffer == nullptr || length < 1) {
        return 0;
    }
    return ReadPort(*device, buffer, length);
}

int CComSession::ReadByteInterruptibly(uint8_t* byte) {
    const Device device = CurrentDevice();
    if (!device || byte == nullptr) {
        return 0;
    }
    uint32_t got = 0;
    return device->ReadByteInterruptibly(byte, &got) && got == 1 ? 1 : 0;
}

void CComSession::InterruptRead() {
    const Device device = CurrentDevice();
    if (device) {
        device->InterruptRead();
    }
}

void CComSession::ClearReadInterrupt() {
    const Device device = CurrentDevice();
    if (device) {
        device->ClearReadInterrupt();
    }
}

int CComSession::WritePort(platform::SerialDevice& device, const void* data, int length) {
    uint32_t written = 0;
    if (!device.Write(data, static_cast<uint32_t>(length), &written)) {
        return 0;
    }
    return static_cast<int>(written);
}

int CComSession::ReadOnce(platform::SerialDevice& device, uint8_t* buffer, int length, bool* failed) {
    uint32_t got = 0;
    *failed = !device.Read(buffer, static_cast<uint32_t>(length), &got);
    return *failed ? 0 : static_cast<int>(got);
}

// Reads of three bytes or more first wait for two, so that a silent reader costs one timeout and
// the rest of an answer is asked for once its start has come.
int CComSession::ReadPort(platform::SerialDevice& device, void* buffer, int length) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    bool failed = false;
    int first = 0;
    if (length >= 3) {
        first = ReadOnce(device, bytes, 2, &failed);
        if (failed || first == 0) {
            return 0;
        }
    }
    const int second = ReadOnce(device, bytes + first, length - first, &failed);
    if (failed) {
        return 0;
    }
    return first + second;
}

}  // namespace nyq
