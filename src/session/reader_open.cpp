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

CNYQ* OpenReader(const char* portName, int baudRate, int parity, int readTimeout,
                 platform::Platform& platform) {
    int portIndex = MatchPortName(portName);
    const bool byPath =
        portIndex < 0 && (platform.IsDevicePath(portName) || platform.IsNetworkPortName(portName));
    if (portIndex < 0 && !byPath) {
        return nullptr;
    }
    auto* session = new (std::nothrow) CNYQ(platform);
    if (session == nullptr) {
        return nullptr;
    }
    if (byPath) {
        if (!session->UseDevicePath(portName)) {
            delete session;
            return nullptr;
        }
        // The index plays no part in opening a device by path; 0 keeps the settings valid.
        portIndex = 0;
    }
    if (!session->Open(portIndex, baudRate, parity, readTimeout)) {
        delete session;
        return nullptr;
    }
    return session;
}

}  // namespace nyq
