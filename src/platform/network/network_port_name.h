// SPDX-License-Identifier: MIT
// Port names that reach a serial device server over the network: "rfc2217://HOST:PORT", HOST a name,
// an IPv4 address or an IPv6 address in brackets.
#pragma once

#include <cstdint>
#include <string>

namespace nyq::platform::network {

// Whether the name asks for the network (the scheme, letter case ignored), well formed or not.
bool IsNetworkPortName(const char* portName);

struct NetworkAddress {
    std::string host;  // without the brackets of an IPv6 address
    uint16_t port = 0;
};

// False for a name that is no network name or is malformed: an empty host, a port that is missing,
// 0, above 65535 or not all digits, or anything after the port.
bool ParseNetworkPortName(const char* portName, NetworkAddress* address);

}  // namespace nyq::platform::network
