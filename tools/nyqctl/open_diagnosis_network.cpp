// SPDX-License-Identifier: MIT
// The reasons of a serial device server that did not open, the same on every system: the name is
// checked as the library checks it, and the cause is the one the library's open left behind.
#include "open_diagnosis.h"
#include "platform/network/network_port_name.h"

namespace nyq::tool {

bool IsNetworkPortName(const std::string& portName) {
    return platform::network::IsNetworkPortName(portName.c_str());
}

OpenDiagnosis DiagnoseNetworkOpenFailure(const std::string& portName) {
    const std::string cause = LastOpenCause();
    OpenDiagnosis diagnosis;
    diagnosis.device = portName;
    platform::network::NetworkAddress address;
    if (!platform::network::ParseNetworkPortName(portName.c_str(), &address)) {
        diagnosis.reason = "name";
        diagnosis.message = "\"" + portName + "\" is no serial device server's name";
        diagnosis.hint = "write rfc2217://HOST:PORT, an IPv6 address in brackets: rfc2217://[::1]:4001";
        return diagnosis;
    }
    diagnosis.reason = "network";
    diagnosis.message = "the serial device server " + address.host + " port " + std::to_string(address.port) +
                        " did not connect or did not offer the COM port (RFC 2217) in time";
    if (!cause.empty()) {
        diagnosis.message += " (" + cause + ")";
    }
    diagnosis.hint = "the server must listen there with telnet and RFC 2217 on: see docs/network.md";
    return diagnosis;
}

}  // namespace nyq::tool
