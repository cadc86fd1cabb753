// SPDX-License-Identifier: MIT
// A COM port behind a serial device server, reached over a TCP connection with the Telnet COM-PORT
// option: the line settings, RTS and DTR go to the server as COM-PORT commands, CTS and the other
// inputs come back in its modem-state reports, and the data crosses in both directions with IAC
// doubled. Transfers end by the same timeouts as on a COM port. Independent of the system: the socket
// comes from the backend.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/network/network_socket.h"
#include "platform/platform.h"

namespace nyq::platform::network {

// A TCP connection to the server must be made within this long (name resolution is the system
// resolver's own).
constexpr uint32_t kConnectTimeoutMs = 3000;
// The server must accept the COM-PORT option within this long of the connection.
constexpr uint32_t kNegotiationTimeoutMs = 2000;
// Line settings and the purge wait this long for the server's answer.
constexpr uint32_t kServerAnswerTimeoutMs = 2000;
// The most data held for the host's reads; beyond it the device stops reading the socket, so that TCP
// holds the server back.
constexpr uint32_t kMaxBufferedData = 64 * 1024;

enum class StartFailure { kNone, kRefused, kTimedOut, kConnectionLost, kNoMemory };

// Negotiates the COM-PORT option on a connected socket and asks for the modem-state reports; null,
// with the cause in `failure`, when the server does not take the option in time, ends the connection,
// or no device can be made. `receiveLock` and `sendLock` are two mutexes of the platform.
std::unique_ptr<SerialDevice> StartNetworkSerialDevice(std::unique_ptr<NetworkSocket> socket,
                                                       std::unique_ptr<Mutex> receiveLock,
                                                       std::unique_ptr<Mutex> sendLock, Clock& clock,
                                                       StartFailure* failure);

}  // namespace nyq::platform::network
