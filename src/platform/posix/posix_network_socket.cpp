// SPDX-License-Identifier: MIT
#include "platform/posix/posix_network_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>

#include "platform/network/network_port_name.h"
#include "platform/network/network_serial_device.h"
#include "platform/posix/posix_timed_transfer.h"

namespace nyq::platform {
namespace {

using network::NetworkSocket;
using network::SocketWait;

class PosixNetworkSocket final : public NetworkSocket {
  public:
    // `wake` is a non-blocking pipe.
    PosixNetworkSocket(int fd, const int (&wake)[2]) : fd(fd), wakeRead(wake[0]), wakeWrite(wake[1]) {}
    ~PosixNetworkSocket() override {
        (void)close(fd);
        (void)close(wakeRead);
        (void)close(wakeWrite);
    }

    SocketWait Wait(bool forWrite, uint32_t timeoutMs, bool wakeable) override {
        const uint64_t deadline = MonotonicMs() + timeoutMs;
        for (;;) {
            const short events = forWrite ? POLLOUT : POLLIN;
            pollfd entries[2] = {{fd, events, 0}, {wakeRead, POLLIN, 0}};
            const uint64_t now = MonotonicMs();
            const uint64_t left = deadline > now ? deadline - now : 0;
            const int ready =
                poll(entries, wakeable ? 2 : 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready < 0) {
                return SocketWait::kFailed;
            }
            if (ready == 0) {
                if (MonotonicMs() < deadline) {
                    continue;
                }
                return SocketWait::kTimedOut;
            }
            if (entries[0].revents == 0) {
                return SocketWait::kWoken;
            }
            return (entries[0].revents & events) != 0 ? SocketWait::kReady : SocketWait::kFailed;
        }
    }

    int Receive(uint8_t* buffer, uint32_t length) override {
        for (;;) {
            const ssize_t count = recv(fd, buffer, length, 0);
            if (count > 0) {
                return static_cast<int>(count);
            }
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return 0;
            }
            return -1;
        }
    }

    int Send(const uint8_t* data, uint32_t length) override {
        for (;;) {
            // No SIGPIPE for a server that has gone: the send fails instead.
            const ssize_t count = send(fd, data, length > INT_MAX ? INT_MAX : length, MSG_NOSIGNAL);
            if (count >= 0) {
                return static_cast<int>(count);
            }
            if (errno == EINTR) {
                continue;
            }
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
    }

    void Wake() override {
        const unsigned char wake = 1;
        // A full pipe is already a wake-up.
        (void)!write(wakeWrite, &wake, 1);
    }

    void ClearWake() override {
        unsigned char drained[16];
        while (read(wakeRead, drained, sizeof drained) > 0) {
        }
    }

    // The shutdown makes every poll on the socket return, and every later receive and send fail.
    void Cancel() override { (void)shutdown(fd, SHUT_RDWR); }

  private:
    int fd;
    int wakeRead;
    int wakeWrite;
};

// Connects the non-blocking socket to one address within `deadline`; the errno of the failure.
int ConnectOne(int fd, const addrinfo& address, uint64_t deadline) {
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
        return 0;
    }
    if (errno != EINPROGRESS) {
        return errno;
    }
    for (;;) {
        const uint64_t now = MonotonicMs();
        if (now >= deadline) {
            return ETIMEDOUT;
        }
        pollfd entry = {fd, POLLOUT, 0};
        const uint64_t left = deadline - now;
        const int ready = poll(&entry, 1, left > INT_MAX ? INT_MAX : static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            return errno;
        }
        if (ready > 0) {
            int error = 0;
            socklen_t size = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
                return errno;
            }
            return error;
        }
    }
}

int OpenSocketFor(const addrinfo& address) {
    const int fd =
        socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd >= 0) {
        // Commands and answers are a few bytes each: they go at once rather than wait for more.
        const int on = 1;
        (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

// A connected socket to the first address of `host` that takes the connection, or -1 with errno set.
int Connect(const network::NetworkAddress& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    const int resolved = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found);
    if (resolved != 0) {
        errno = resolved == EAI_SYSTEM ? errno : (resolved == EAI_MEMORY ? ENOMEM : EHOSTUNREACH);
        return -1;
    }
    const uint64_t deadline = MonotonicMs() + network::kConnectTimeoutMs;
    int error = EHOSTUNREACH;
    int connected = -1;
    for (const addrinfo* entry = found; entry != nullptr && connected < 0; entry = entry->ai_next) {
        const int fd = OpenSocketFor(*entry);
        if (fd < 0) {
            error = errno;
            continue;
        }
        error = ConnectOne(fd, *entry, deadline);
        if (error == 0) {
            connected = fd;
        } else {
            (void)close(fd);
        }
    }
    freeaddrinfo(found);
    errno = error;
    return connected;
}

int ErrnoOf(network::StartFailure failure) {
    switch (failure) {
        case network::StartFailure::kRefused:
            return EPROTONOSUPPORT;
        case network::StartFailure::kTimedOut:
            return ETIMEDOUT;
        case network::StartFailure::kConnectionLost:
            return ECONNRESET;
        case network::StartFailure::kNoMemory:
        case network::StartFailure::kNone:
            break;
    }
    return ENOMEM;
}

}  // namespace

std::unique_ptr<SerialDevice> OpenPosixNetworkSerialDevice(const std::string& portName, Platform& platform) {
    network::NetworkAddress address;
    if (!network::ParseNetworkPortName(portName.c_str(), &address)) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = Connect(address);
    if (fd < 0) {
        return nullptr;
    }
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        const int error = errno;
        (void)close(fd);
        errno = error;
        return nullptr;
    }
    std::unique_ptr<NetworkSocket> socket(new (std::nothrow) PosixNetworkSocket(fd, wake));
    if (!socket) {
        (void)close(fd);
        (void)close(wake[0]);
        (void)close(wake[1]);
        errno = ENOMEM;
        return nullptr;
    }
    network::StartFailure failure = network::StartFailure::kNone;
    auto device = network::StartNetworkSerialDevice(std::move(socket), platform.NewMutex(),
                                                    platform.NewMutex(), platform.GetClock(), &failure);
    if (!device) {
        errno = ErrnoOf(failure);
    }
    return device;
}

}  // namespace nyq::platform
