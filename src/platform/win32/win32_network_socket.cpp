// SPDX-License-Identifier: MIT
#include "platform/win32/win32_network_socket.h"

#include <atomic>
#include <new>
#include <string>

#include "platform/network/network_port_name.h"
#include "platform/network/network_serial_device.h"
#include "platform/win32/win32_library_loading.h"
#include "platform/win32/win32_module_api.h"
#include "platform/win32/win32_tick_count.h"
#include "platform/win32/win32_winsock_api.h"

namespace nyq::platform {
namespace {

using network::NetworkSocket;
using network::SocketWait;
using win32::DWORD;
using win32::SOCKET;

// Waits go in select calls of this length, each followed by a look at the wake-up and the cancel.
constexpr uint32_t kWaitSliceMs = 10;

// Table of the Winsock entry points, used in place of an import library. Load fills it as a whole
// or reports failure, and LoadedWinsock hands it out only after success, so code holding a
// reference calls through it without checking any pointer.
struct Winsock {
    win32::WsaStartupFunction startup = nullptr;
    win32::WsaGetLastErrorFunction lastError = nullptr;
    win32::SocketFunction open = nullptr;
    win32::ConnectFunction connect = nullptr;
    win32::CloseSocketFunction close = nullptr;
    win32::IoctlSocketFunction ioctl = nullptr;
    win32::TransferFunction receive = nullptr;
    win32::SendFunction send = nullptr;
    win32::ShutdownFunction shutdown = nullptr;
    win32::SelectFunction select = nullptr;
    win32::SetSockOptFunction setOption = nullptr;
    win32::GetSockOptFunction getOption = nullptr;
    win32::GetAddrInfoFunction getAddrInfo = nullptr;
    win32::FreeAddrInfoFunction freeAddrInfo = nullptr;
};

using win32::Resolve;

bool Load(Winsock* calls) {
    // System32 only: a ws2_32.dll beside a document or on the PATH is never run.
    win32::HINSTANCE module = win32::LoadSystemLibrary("ws2_32.dll");
    if (module == nullptr) {
        return false;
    }
    win32::WsaDataBuffer data{};
    // The chain stops at the first name that cannot be resolved, which leaves the later pointers
    // null.
    const bool resolved =
        Resolve(module, "WSAStartup", &calls->startup) &&
        Resolve(module, "WSAGetLastError", &calls->lastError) && Resolve(module, "socket", &calls->open) &&
        Resolve(module, "connect", &calls->connect) && Resolve(module, "closesocket", &calls->close) &&
        Resolve(module, "ioctlsocket", &calls->ioctl) && Resolve(module, "recv", &calls->receive) &&
        Resolve(module, "send", &calls->send) && Resolve(module, "shutdown", &calls->shutdown) &&
        Resolve(module, "select", &calls->select) && Resolve(module, "setsockopt", &calls->setOption) &&
        Resolve(module, "getsockopt", &calls->getOption) &&
        Resolve(module, "getaddrinfo", &calls->getAddrInfo) &&
        Resolve(module, "freeaddrinfo", &calls->freeAddrInfo);
    // Startup runs only when every name was found, since its own pointer may be null otherwise.
    // Releasing the module leaves the resolved pointers stale, so a table from a failed load must
    // not be used.
    if (!resolved || calls->startup(win32::kWinsockVersion, &data) != 0) {
        win32::FreeLibrary(module);
        return false;
    }
    // Kept for the rest of the process: sockets may outlive any one session.
    return true;
}

// Winsock for the process, loaded at the first network open; null where it cannot be had.
const Winsock* LoadedWinsock() {
    static Winsock calls;
    // A function-local static is initialised once, even if two threads arrive together. A failed
    // load is remembered too: later opens get null without another try.
    static const bool loaded = Load(&calls);
    return loaded ? &calls : nullptr;
}

uint64_t NowMs() {
    return win32::TickCount64();
}

// Whether `socket` becomes readable (or writable) within `ms`: 1, 0, or -1 on an error.
int Select(const Winsock& ws, SOCKET socket, bool forWrite, uint32_t ms) {
    // The socket goes into two sets because Winsock reports a failed non-blocking connect in the
    // exception set, not in the write set. Without the second one a refused connection would look
    // like a timeout.
    win32::fd_set set{};
    set.fd_count = 1;
    set.fd_array[0] = socket;
    win32::fd_set failed{};
    failed.fd_count = 1;
    failed.fd_array[0] = socket;
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500000 µs. Zero
    // makes select poll and return at once.
    const win32::timeval timeout{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
    const int ready = ws.select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &failed, &timeout);
    // select rewrites the sets to hold just the sockets that met their condition, so a count left
    // in the failed set means this socket. The error wins even if the socket is also readable or
    // writable.
    if (ready < 0 || (ready > 0 && failed.fd_count > 0)) {
        return -1;
    }
    return ready > 0 ? 1 : 0;
}

// Owns the socket and closes it on destruction. The socket is expected to be non-blocking already:
// callers pair Wait with Receive or Send, and the two flags let another thread end a wait between
// slices.
class Win32NetworkSocket final : public NetworkSocket {
  public:
    Win32NetworkSocket(const Winsock& ws, SOCKET socket) : ws(ws), socket(socket) {}
    ~Win32NetworkSocket() override { (void)ws.close(socket); }

    // The flags are checked before each slice, the cancel first. A timeout of 25 ms gives slices
    // of about 10, 10 and 5 ms, then a last poll of zero length before kTimedOut. A timeout of 0
    // therefore still gets one look at the socket.
    SocketWait Wait(bool forWrite, uint32_t timeoutMs, bool wakeable) override {
        const uint64_t deadline = NowMs() + timeoutMs;
        for (;;) {
            if (cancelled.load()) {
                return SocketWait::kFailed;
            }
            // The wake-up is not consumed here: further wakeable waits return at once until
            // ClearWake is called.
            if (wakeable && woken.load()) {
                return SocketWait::kWoken;
            }
            const uint64_t now = NowMs();
            // The comparison keeps the unsigned subtraction from wrapping to a huge wait once the
            // deadline has passed.
            const uint64_t left = deadline > now ? deadline - now : 0;
            const int ready = Select(ws, socket, forWrite,
                                     left < kWaitSliceMs ? static_cast<uint32_t>(left) : kWaitSliceMs);
            if (ready != 0) {
                return ready > 0 ? SocketWait::kReady : SocketWait::kFailed;
            }
            if (left == 0) {
                return SocketWait::kTimedOut;
            }
        }
    }

    // Returns the bytes received, 0 when nothing is there yet, or -1 once the connection has ended
    // or failed. The length must be above zero, because a count of 0 from recv is taken as the
    // server's close.
    int Receive(uint8_t* buffer, uint32_t length) override {
        const int count = ws.receive(socket, reinterpret_cast<char*>(buffer), Clamp(length), 0);
        return Result(count, true);
    }

    int Send(const uint8_t* data, uint32_t length) override {
        const int count = ws.send(socket, reinterpret_cast<const char*>(data), Clamp(length), 0);
        return Result(count, false);
    }

    void Wake() override { woken = true; }
    void ClearWake() override { woken = false; }
    // The flag is set before the shutdown and never cleared, so later waits fail at their first
    // check. The shutdown also stirs a select in progress, while the handle itself stays open
    // until the destructor.
    void Cancel() override {
        cancelled = true;
        (void)ws.shutdown(socket, win32::kSdBoth);
    }

  private:
    // The Winsock calls take an int length. A larger request is cut to 2^31 - 1, and the returned
    // count tells the caller how much was moved.
    static int Clamp(uint32_t length) { return length > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(length); }

    int Result(int count, bool receiving) {
        if (count > 0 || (count == 0 && !receiving)) {
            return count;
        }
        if (count == 0) {
            return -1;  // closed by the server
        }
        // The error code is per thread and must be read before another Winsock call replaces it.
        // Would-block is the ordinary idle case and maps to 0.
        return static_cast<DWORD>(ws.lastError()) == win32::kWsaEWouldBlock ? 0 : -1;
    }

    const Winsock& ws;
    SOCKET socket;
    std::atomic<bool> woken{false};
    std::atomic<bool> cancelled{false};
};

// Connects one address within `deadline`; 0 or the Winsock error.
DWORD ConnectOne(const Winsock& ws, SOCKET socket, const win32::addrinfo& address, uint64_t deadline) {
    if (ws.connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) {
        return 0;
    }
    const auto error = static_cast<DWORD>(ws.lastError());
    if (error != win32::kWsaEWouldBlock) {
        return error;
    }
    const uint64_t now = NowMs();
    // A pending connect shows its completion as writability. Past the deadline this is a single
    // poll, so a later address gets no more than an instant.
    const int ready = Select(ws, socket, true, deadline > now ? static_cast<uint32_t>(deadline - now) : 0);
    if (ready > 0) {
        return 0;
    }
    if (ready == 0) {
        return win32::kWsaETimedOut;
    }
    // The cause of a failed connect is kept on the socket, not in the last error. A cause of 0
    // must not be returned, since Connect would take it for success, so refused stands in.
    int failure = 0;
    int size = sizeof failure;
    if (ws.getOption(socket, win32::kSolSocket, win32::kSoError, reinterpret_cast<char*>(&failure), &size) !=
            0 ||
        failure == 0) {
        return win32::kWsaEConnRefused;
    }
    return static_cast<DWORD>(failure);
}

// Tries the host's addresses in the resolver's order and returns the first socket that connects,
// which the caller then owns. On failure the error is that of the last attempt.
SOCKET Connect(const Winsock& ws, const network::NetworkAddress& address, DWORD* error) {
    win32::addrinfo hints{};
    hints.ai_family = win32::kAfUnspec;
    hints.ai_socktype = win32::kSockStream;
    hints.ai_protocol = win32::kIpProtoTcp;
    hints.ai_flags = win32::kAiNumericServ;
    win32::addrinfo* found = nullptr;
    const std::string port = std::to_string(address.port);
    // getaddrinfo returns its error code directly, and there is no list to free when it fails.
    const int resolved = ws.getAddrInfo(address.host.c_str(), port.c_str(), &hints, &found);
    if (resolved != 0) {
        *error = static_cast<DWORD>(resolved);
        return win32::kInvalidSocket;
    }
    // One deadline is shared by all addresses and starts after the name lookup, whose time is not
    // counted. The error set next stands only if the list is empty.
    const uint64_t deadline = NowMs() + network::kConnectTimeoutMs;
    *error = win32::kWsaEHostUnreach;
    SOCKET connected = win32::kInvalidSocket;
    for (const win32::addrinfo* entry = found; entry != nullptr && connected == win32::kInvalidSocket;
         entry = entry->ai_next) {
        const SOCKET socket = ws.open(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
        if (socket == win32::kInvalidSocket) {
            *error = static_cast<DWORD>(ws.lastError());
            continue;
        }
        // Non-blocking mode must come before the connect, or the connect would block past the
        // deadline. No-delay sends small writes at once instead of gathering them.
        unsigned long nonBlocking = 1;
        const int on = 1;
        (void)ws.ioctl(socket, win32::kFionbio, &nonBlocking);
        (void)ws.setOption(socket, win32::kIpProtoTcp, win32::kTcpNoDelay, reinterpret_cast<const char*>(&on),
                           sizeof on);
        *error = ConnectOne(ws, socket, *entry, deadline);
        if (*error == 0) {
            connected = socket;
        } else {
            (void)ws.close(socket);
        }
    }
    // Freed only after the loop, because each attempt reads its address from this list.
    ws.freeAddrInfo(found);
    return connected;
}

// Translates a failed session start into a last-error code. A failure without a recorded cause is
// reported as lack of memory.
DWORD ErrorOf(network::StartFailure failure) {
    switch (failure) {
        case network::StartFailure::kRefused:
            return win32::kWsaEProtoNoSupport;
        case network::StartFailure::kTimedOut:
            return win32::kWsaETimedOut;
        case network::StartFailure::kConnectionLost:
            return win32::kWsaEConnReset;
        case network::StartFailure::kNoMemory:
        case network::StartFailure::kNone:
            break;
    }
    return win32::kErrorNotEnoughMemory;
}

}  // namespace

std::unique_ptr<SerialDevice> OpenWin32NetworkSerialDevice(const std::string& portName, Platform& platform) {
    network::NetworkAddress address;
    // The name is parsed first, so a malformed one fails without loading Winsock.
    if (!network::ParseNetworkPortName(portName.c_str(), &address)) {
        win32::SetLastError(win32::kErrorInvalidName);
        return nullptr;
    }
    const Winsock* ws = LoadedWinsock();
    if (ws == nullptr) {
        win32::SetLastError(win32::kErrorModNotFound);
        return nullptr;
    }
    DWORD error = 0;
    const SOCKET socket = Connect(*ws, address, &error);
    if (socket == win32::kInvalidSocket) {
        win32::SetLastError(error);
        return nullptr;
    }
    // From here on the wrapper closes the socket. If it could not be allocated, the raw socket is
    // closed by hand.
    std::unique_ptr<NetworkSocket> wrapped(new (std::nothrow) Win32NetworkSocket(*ws, socket));
    if (!wrapped) {
        (void)ws->close(socket);
        // Set after the close, which may change the last error itself.
        win32::SetLastError(win32::kErrorNotEnoughMemory);
        return nullptr;
    }
    network::StartFailure failure = network::StartFailure::kNone;
    auto device = network::StartNetworkSerialDevice(std::move(wrapped), platform.NewMutex(),
                                                    platform.NewMutex(), platform.GetClock(), &failure);
    if (!device) {
        // Set once the start has returned, so that its cleanup cannot replace the cause.
        win32::SetLastError(ErrorOf(failure));
    }
    return device;
}

}  // namespace nyq::platform
