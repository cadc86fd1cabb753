// SPDX-License-Identifier: MIT
// The little the network device needs of a connected TCP socket, given by each system's backend
// (POSIX sockets, Winsock loaded at run time). The socket is non-blocking; every wait happens in Wait.
#pragma once

#include <cstdint>

namespace nyq::platform::network {

enum class SocketWait { kReady, kTimedOut, kWoken, kFailed };

class NetworkSocket {
  public:
    NetworkSocket() = default;
    NetworkSocket(const NetworkSocket&) = delete;
    NetworkSocket& operator=(const NetworkSocket&) = delete;
    // Closes the socket.
    virtual ~NetworkSocket() = default;

    // Waits up to `timeoutMs` until the socket can be read (or written, with `forWrite`); with
    // `wakeable`, also until Wake has been called since the last ClearWake. After Cancel every wait
    // ends at once as failed. May be called by one thread at a time for each direction.
    virtual SocketWait Wait(bool forWrite, uint32_t timeoutMs, bool wakeable) = 0;
    // Without waiting: the count of bytes moved, 0 when none can move now, -1 when the connection has
    // ended (closed by the peer, reset, or cancelled) or failed.
    virtual int Receive(uint8_t* buffer, uint32_t length) = 0;
    virtual int Send(const uint8_t* data, uint32_t length) = 0;
    // Safe from any thread.
    virtual void Wake() = 0;
    virtual void ClearWake() = 0;
    // Safe from any thread: ends the connection in both directions and every wait, for good.
    virtual void Cancel() = 0;
};

}  // namespace nyq::platform::network
