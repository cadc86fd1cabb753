// SPDX-License-Identifier: MIT
#include "session/reader_open.h"

#include <cstdio>
#include <new>

namespace nyq {
namespace {

constexpr int kPortCount = 10;

bool EqualIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a;
        char y = *b;
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
        if (x == '\0') {
            return true;
        }
    }
}

}  // namespace

int MatchPortName(const char* portName) {
    if (portName == nullptr) {
        return -1;
    }
    int portIndex = -1;
    for (int i = 0; i < kPortCount; ++i) {
        char tmpPortName[8];
        std::snprintf(tmpPortName, sizeof tmpPortName, "COM%d", i + 1);
        if (EqualIgnoringCase(tmpPortName, portName)) {
            portIndex = i;
        }
    }
    return portIndex;
}

namespace {

// Leaves the cause of a failed open where the system keeps it: the one that the platform's failing
// call left, or else the library's own. Called once everything the attempt had made is released, so
// nothing after it can overwrite the cause.
CNYQ* FailOpen(platform::Platform& platform, int systemError, platform::OpenCause cause) {
    platform.SetSystemError(systemError != 0 ? systemError : platform.SystemErrorFor(cause));
    return nullptr;
}

}  // namespace

CNYQ* OpenReader(const char* portName, int baudRate, int parity, int readTimeout,
                 platform::Platform& platform) {
    // A cause left from before this call is none of its own.
    platform.SetSystemError(0);
    int portIndex = MatchPortName(portName);
    const bool byPath =
        portIndex < 0 && (platform.IsDevicePath(portName) || platform.IsNetworkPortName(portName));
    if (portIndex < 0 && !byPath) {
        return FailOpen(platform, 0, platform::OpenCause::kUnknownName);
    }
    auto* session = new (std::nothrow) CNYQ(platform);
    if (session == nullptr) {
        return FailOpen(platform, 0, platform::OpenCause::kNoMemory);
    }
    if (byPath) {
        if (!session->UseDevicePath(portName)) {
            delete session;
            return FailOpen(platform, 0, platform::OpenCause::kNoMemory);
        }
        // The index plays no part in opening a device by path; 0 keeps the settings valid.
        portIndex = 0;
    }
    if (!session->Open(portIndex, baudRate, parity, readTimeout)) {
        const int systemError = platform.SystemError();
        // Code 1 is a refusal before the port was touched (settings, locks), code 2 one of the port.
        const platform::OpenCause cause = session->GetError() == NYQ_ERR_PORT_SETUP
                                              ? platform::OpenCause::kNoSerialLine
                                              : platform::OpenCause::kBadSettings;
        delete session;
        return FailOpen(platform, systemError, cause);
    }
    return session;
}

}  // namespace nyq
