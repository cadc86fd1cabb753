// SPDX-License-Identifier: MIT
#include "serial/com_session.h"

#include <new>

namespace nyq {
namespace {

// The device name "\\.\COM%d" is built in 10 characters, terminator included: COM1 to COM99.
constexpr int kHighestPortNumber = 99;

}  // namespace

CComSession::CComSession(platform::Platform& platform) : portOpen(false), platform(platform) {}

CComSession::~CComSession() = default;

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

bool CComSession::Open() {
    if (portOpen) {
        Close();
    }
    portOpen = OpenPort();
    return portOpen;
}

void CComSession::Close() {
    if (portOpen) {
        ClosePort();
        portOpen = false;
    }
}

bool CComSession::OpenPort() {
    if (platform.IsNetworkPortName(devicePath.c_str())) {
        portHandle = platform.OpenNetworkSerial(devicePath);
    } else if (!devicePath.empty()) {
        portHandle = platform.OpenSerialPath(devicePath);
    } else if (portSettings.portIndex >= 0 && portSettings.portIndex < kHighestPortNumber) {
        // Tested before the number is formed: an index near the top of its range has no successor.
        portHandle = platform.OpenSerial(portSettings.portIndex + 1);
    }
    if (!portHandle) {
        return false;
    }
    if (!Configure(&portSettings) || !SetTimeouts(0, 0, 0, 0)) {
        ClosePort();
        return false;
    }
    return true;
}

void CComSession::ClosePort() {
    portHandle.reset();
}

bool CComSession::Configure(const PortSettings* settings) {
    if (settings == nullptr || !IsValid(*settings) || !portHandle) {
        return false;
    }
    // The queue sizes are a request; a driver that keeps its own is no failure.
    (void)portHandle->SetupQueues(kQueueSize, kQueueSize);
    return portHandle->ApplyLineSettings(ToLineSettings(*settings));
}

bool CComSession::SetTimeouts(int sendTimeout, int sendTotalTimeout, int receiveTimeout,
                              int receiveTotalTimeout) {
    if (!portHandle) {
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
    return portHandle->SetTimeouts(timeouts);
}

bool CComSession::GetTimeouts(int* sendTimeout, int* sendTotalTimeout, int* receiveTimeout,
                              int* receiveTotalTimeout) {
    platform::CommTimeouts timeouts;
    if (!portHandle || !portHandle->GetTimeouts(&timeouts)) {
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
    if (!portHandle) {
        return false;
    }
    uint32_t flags = 0;
    if (clearOutput) {
        flags |= platform::kPurgeTxClear;
    }
    if (clearInput) {
        flags |= platform::kPurgeRxClear;
    }
    return portHandle->Purge(flags);
}

bool CComSession::SetLines(int dtr, int rts) {
    using platform::LineFunction;
    if (dtr >= 0) {
        if (!portHandle ||
            !portHandle->EscapeFunction(dtr != 0 ? LineFunction::kSetDtr : LineFunction::kClearDtr)) {
            return false;
        }
    }
    if (rts >= 0) {
        if (!portHandle ||
            !portHandle->EscapeFunction(rts != 0 ? LineFunction::kSetRts : LineFunction::kClearRts)) {
            return false;
        }
    }
    return true;
}

bool CComSession::GetModemStatus(uint32_t* status) {
    if (!portHandle || status == nullptr) {
        return false;
    }
    return portHandle->GetModemStatus(status);
}

int CComSession::Write(const void* data, int length) {
    if (!portOpen || data == nullptr || length < 1) {
        return 0;
    }
    return WritePort(data, length);
}

int CComSession::Read(void* buffer, int length) {
    if (!portOpen || buffer == nullptr || length < 1) {
        return 0;
    }
    return ReadPort(buffer, length);
}

int CComSession::ReadByteInterruptibly(uint8_t* byte) {
    if (!portOpen || byte == nullptr) {
        return 0;
    }
    uint32_t got = 0;
    return portHandle->ReadByteInterruptibly(byte, &got) && got == 1 ? 1 : 0;
}

void CComSession::InterruptRead() {
    if (portHandle) {
        portHandle->InterruptRead();
    }
}

void CComSession::ClearReadInterrupt() {
    if (portHandle) {
        portHandle->ClearReadInterrupt();
    }
}

int CComSession::WritePort(const void* data, int length) {
    uint32_t written = 0;
    if (!portHandle->Write(data, static_cast<uint32_t>(length), &written)) {
        return 0;
    }
    return static_cast<int>(written);
}

int CComSession::ReadOnce(uint8_t* buffer, int length, bool* failed) {
    uint32_t got = 0;
    *failed = !portHandle->Read(buffer, static_cast<uint32_t>(length), &got);
    return *failed ? 0 : static_cast<int>(got);
}

// Reads of three bytes or more first wait for two, so that a silent reader costs one timeout and
// the rest of an answer is asked for once its start has come.
int CComSession::ReadPort(void* buffer, int length) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    bool failed = false;
    int first = 0;
    if (length >= 3) {
        first = ReadOnce(bytes, 2, &failed);
        if (failed || first == 0) {
            return 0;
        }
    }
    const int second = ReadOnce(bytes + first, length - first, &failed);
    if (failed) {
        return 0;
    }
    return first + second;
}

}  // namespace nyq
