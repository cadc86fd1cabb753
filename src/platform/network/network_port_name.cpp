// SPDX-License-Identifier: MIT
#include "platform/network/network_port_name.h"

#include <cstring>

namespace nyq::platform::network {
namespace {

constexpr char kScheme[] = "rfc2217://";
constexpr size_t kSchemeLength = sizeof kScheme - 1;
constexpr uint32_t kHighestPort = 65535;
// Longer than any host name the resolver takes (253 characters).
constexpr size_t kLongestHost = 255;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ParsePort(const char* text, uint16_t* port) {
    uint32_t value = 0;
    if (*text == '\0') {
        return false;
    }
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(*text - '0');
        if (value > kHighestPort) {
            return false;
        }
    }
    *port = static_cast<uint16_t>(value);
    return value != 0;
}

// A host name or address: printable characters without those that delimit a URL or a port.
bool IsHostText(const std::string& host, bool bracketed) {
    if (host.empty() || host.size() > kLongestHost) {
        return false;
    }
    for (const char c : host) {
        const bool printable = c > ' ' && c < 0x7F;
        const bool delimiter = c == '/' || c == '@' || c == '[' || c == ']' || (c == ':' && !bracketed);
        if (!printable || delimiter) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsNetworkPortName(const char* portName) {
    if (portName == nullptr) {
        return false;
    }
    for (size_t i = 0; i < kSchemeLength; ++i) {
        if (Lower(portName[i]) != kScheme[i]) {
            return false;
        }
    }
    return true;
}

bool ParseNetworkPortName(const char* portName, NetworkAddress* address) {
    if (!IsNetworkPortName(portName) || address == nullptr) {
        return false;
    }
    const char* rest = portName + kSchemeLength;
    const char* portText = nullptr;
    std::string host;
    const bool bracketed = *rest == '[';
    if (bracketed) {
        const char* close = std::strchr(rest, ']');
        if (close == nullptr || close[1] != ':') {
            return false;
        }
        host.assign(rest + 1, close);
        portText = close + 2;
    } else {
        const char* colon = std::strrchr(rest, ':');
        if (colon == nullptr) {
            return false;
        }
        host.assign(rest, colon);
        portText = colon + 1;
    }
    NetworkAddress parsed;
    if (!IsHostText(host, bracketed) || !ParsePort(portText, &parsed.port)) {
        return false;
    }
    parsed.host = host;
    *address = parsed;
    return true;
}

}  // namespace nyq::platform::network
