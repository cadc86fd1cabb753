// SPDX-License-Identifier: MIT
// The few Winsock 2 calls, structures and constants that the network transport uses, declared from
// their documented binary interface. ws2_32.dll is never imported: these are the types of the
// functions that win32_network_socket.cpp looks up in it at run time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/win32_api.h"

namespace nyq::platform::win32 {

using SOCKET = uintptr_t;
constexpr SOCKET kInvalidSocket = ~static_cast<SOCKET>(0);
constexpr int kSocketError = -1;

constexpr int kAfUnspec = 0;
constexpr int kSockStream = 1;
constexpr int kIpProtoTcp = 6;
constexpr int kTcpNoDelay = 1;
constexpr int kSolSocket = 0xFFFF;
constexpr int kSoError = 0x1007;
constexpr int kSdBoth = 2;
// ioctlsocket's FIONBIO: non-blocking mode.
constexpr long kFionbio = static_cast<long>(0x8004667Eu);
// getaddrinfo: the service is a number.
constexpr int kAiNumericServ = 0x0008;

// Error codes of WSAGetLastError, which are also those the library leaves in the thread's last error.
constexpr DWORD kWsaEWouldBlock = 10035;
constexpr DWORD kWsaEProtoNoSupport = 10043;
constexpr DWORD kWsaEConnReset = 10054;
constexpr DWORD kWsaETimedOut = 10060;
constexpr DWORD kWsaEConnRefused = 10061;
constexpr DWORD kWsaEHostUnreach = 10065;
constexpr DWORD kWsaHostNotFound = 11001;
constexpr DWORD kErrorModNotFound = 126;

struct sockaddr;

// Winsock's own layout: the canonical name comes before the address, unlike POSIX.
struct addrinfo {
    int ai_flags;
    int ai_family;
    int ai_socktype;
    int ai_protocol;
    size_t ai_addrlen;
    char* ai_canonname;
    sockaddr* ai_addr;
    addrinfo* ai_next;
};

constexpr unsigned kFdSetSize = 64;
struct fd_set {
    unsigned fd_count;
    SOCKET fd_array[kFdSetSize];
};

struct timeval {
    long tv_sec;
    long tv_usec;
};

// WSADATA differs between 32 and 64 bits; WSAStartup only fills it, and 1 KiB holds either.
struct alignas(8) WsaDataBuffer {
    unsigned char bytes[1024];
};

// WSAStartup asks for version 2.2.
constexpr WORD kWinsockVersion = 0x0202;

using WsaStartupFunction = int(__stdcall*)(WORD version, WsaDataBuffer* data);
using WsaGetLastErrorFunction = int(__stdcall*)();
using SocketFunction = SOCKET(__stdcall*)(int family, int type, int protocol);
using ConnectFunction = int(__stdcall*)(SOCKET socket, const sockaddr* address, int length);
using CloseSocketFunction = int(__stdcall*)(SOCKET socket);
using IoctlSocketFunction = int(__stdcall*)(SOCKET socket, long command, unsigned long* argument);
using TransferFunction = int(__stdcall*)(SOCKET socket, char* buffer, int length, int flags);
using SendFunction = int(__stdcall*)(SOCKET socket, const char* buffer, int length, int flags);
using ShutdownFunction = int(__stdcall*)(SOCKET socket, int how);
using SelectFunction = int(__stdcall*)(int ignored, fd_set* readable, fd_set* writable, fd_set* failed,
                                       const timeval* timeout);
using SetSockOptFunction = int(__stdcall*)(SOCKET socket, int level, int name, const char* value, int length);
using GetSockOptFunction = int(__stdcall*)(SOCKET socket, int level, int name, char* value, int* length);
using GetAddrInfoFunction = int(__stdcall*)(const char* node, const char* service, const addrinfo* hints,
                                            addrinfo** result);
using FreeAddrInfoFunction = void(__stdcall*)(addrinfo* info);

}  // namespace nyq::platform::win32
