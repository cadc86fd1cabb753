// SPDX-License-Identifier: MIT
// The reasons of a serial device server that did not open, the same on every system: the name is
// checked as the library checks it, and the cause is the one the library's open left behind.
#include "open_diagnosis.h"
#include "platform/network/network_port_name.h"

namespace nyq::tool {

bool IsNetworkPortName(const std::string& portName) {
    return platform::network::IsNetworkPortName(portName.c_str());
}

namespace {

// What stands in the way, in words that hold for the cause the open met.
std::string NetworkFailureWords(NetworkOpenCause cause, const platform::network::NetworkAddress& address) {
    const std::string port = std::to_string(address.port);
    const std::string server = "the serial device server " + address.host + " port " + port;
    switch (cause) {
        case NetworkOpenCause::kRefused:
            return "nothing listens on port " + port + " of " + address.host;
        case NetworkOpenCause::kNoAddress:
            return address.host +
                   " cannot be reached: the name resolves to no address, or no route leads there";
        case NetworkOpenCause::kTimedOut:
            return server +
                   " did not connect within 3 s, or did not take the COM port option (RFC 2217) "
                   "within 2 s";
        case NetworkOpenCause::kNoComPort:
            return server + " refused the COM port option (RFC 2217)";
        case NetworkOpenCause::kDropped:
            return server +
                   " dropped the connection during the negotiation, as ser2net does while another "
                   "client holds the port";
        case NetworkOpenCause::kOther:
            break;
    }
    return server + " did not connect or did not offer the COM port (RFC 2217)";
}

}  // namespace

OpenDiagnosis DiagnoseNetworkOpenFailure(const std::string& portName) {
    const NetworkOpenCause kind = LastNetworkOpenCause();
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
    diagnosis.message = NetworkFailureWords(kind, address);
    if (!cause.empty()) {
        diagnosis.message += " (" + cause + ")";
    }
    diagnosis.hint = "the server must listen there with telnet and RFC 2217 on: see docs/network.md";
    return diagnosis;
}

}  // namespace nyq::tool
