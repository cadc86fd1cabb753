// SPDX-License-Identifier: MIT
// The few Win32 functions, structures and constants that the Windows backend calls, declared from
// their documented binary interface. The library includes no system header of its own on Windows:
// this file is all it knows of the platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nyq::platform::win32 {

// Fixed-width types of the Win32 interface (LLP64: DWORD is 32 bits on both 32- and 64-bit Windows).
using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using ULONGLONG = uint64_t;
using SIZE_T = size_t;
using HANDLE = void*;
using HINSTANCE = void*;

constexpr BOOL kTrue = 1;
constexpr BOOL kFalse = 0;

// Whether `handle` is the value of a file handle that failed to open (all bits set); functions that
// create kernel objects other than files report failure as a null handle instead.
inline bool IsInvalidHandleValue(HANDLE handle) {
    return reinterpret_cast<uintptr_t>(handle) == ~static_cast<uintptr_t>(0);
}

// CreateFileA.
constexpr DWORD kGenericRead = 0x80000000u;
constexpr DWORD kGenericWrite = 0x40000000u;
constexpr DWORD kFileShareRead = 0x00000001u;
constexpr DWORD kFileShareWrite = 0x00000002u;
constexpr DWORD kOpenExisting = 3;
constexpr DWORD kFileAttributeNormal = 0x00000080u;

// GetFileAttributesA.
constexpr DWORD kInvalidFileAttributes = 0xFFFFFFFFu;
constexpr DWORD kFileAttributeDirectory = 0x00000010u;

// GetFileType.
constexpr DWORD kFileTypeDisk = 0x0001u;
constexpr DWORD kFileTypeChar = 0x0002u;
constexpr DWORD kFileTypePipe = 0x0003u;

// GetLastError: the codes of a name that names nothing.
constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorPathNotFound = 3;
constexpr DWORD kErrorInvalidName = 123;
// GetLastError: the codes of the causes that the library finds itself.
constexpr DWORD kErrorInvalidFunction = 1;
constexpr DWORD kErrorNotEnoughMemory = 8;
constexpr DWORD kErrorInvalidParameter = 87;

// WaitForSingleObject.
constexpr DWORD kInfinite = 0xFFFFFFFFu;
constexpr DWORD kWaitObject0 = 0x00000000u;
constexpr DWORD kWaitAbandoned = 0x00000080u;

// The device-control block of a COM port. The library clears it, sets its length, lets BuildCommDCBA
// fill it and adds the few values that a definition text cannot express, so the bit fields behind
// BaudRate are kept as one word.
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD flags;  // fBinary (bit 0), fParity, the flow-control and abort bits
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
static_assert(sizeof(DCB) == 28, "DCB has the size that Win32 expects in DCBlength");

// DCB.flags: binary transfers, the only mode that Win32 supports.
constexpr DWORD kDcbBinary = 0x00000001u;
// The usual software flow-control characters, DC1 and DC3.
constexpr char kXonChar = 0x11;
constexpr char kXoffChar = 0x13;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
static_assert(sizeof(COMMTIMEOUTS) == 20, "COMMTIMEOUTS is five DWORDs");

// Security attributes and overlapped records are never passed: only null pointers to them.
struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

using ThreadStartRoutine = DWORD(__stdcall*)(void* parameter);

extern "C" {

// Files and COM devices.
HANDLE __stdcall CreateFileA(const char* fileName, DWORD desiredAccess, DWORD shareMode,
                             SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                             DWORD flagsAndAttributes, HANDLE templateFile);
BOOL __stdcall CloseHandle(HANDLE object);
BOOL __stdcall ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
                        OVERLAPPED* overlapped);
BOOL __stdcall WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten,
                         OVERLAPPED* overlapped);
DWORD __stdcall GetFileAttributesA(const char* fileName);
DWORD __stdcall GetFileType(HANDLE file);
BOOL __stdcall GetFileSizeEx(HANDLE file, int64_t* fileSize);
DWORD __stdcall GetLastError();
void __stdcall SetLastError(DWORD errorCode);
BOOL __stdcall SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue);
BOOL __stdcall BuildCommDCBA(const char* definition, DCB* dcb);
BOOL __stdcall SetCommState(HANDLE file, DCB* dcb);
BOOL __stdcall SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts);
BOOL __stdcall GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts);
BOOL __stdcall PurgeComm(HANDLE file, DWORD flags);
BOOL __stdcall EscapeCommFunction(HANDLE file, DWORD function);
BOOL __stdcall GetCommModemStatus(HANDLE file, DWORD* modemStatus);

// Synchronisation and threads.
HANDLE __stdcall CreateMutexA(SECURITY_ATTRIBUTES* mutexAttributes, BOOL initialOwner, const char* name);
BOOL __stdcall ReleaseMutex(HANDLE mutex);
DWORD __stdcall WaitForSingleObject(HANDLE handle, DWORD milliseconds);
HANDLE __stdcall CreateThread(SECURITY_ATTRIBUTES* threadAttributes, SIZE_T stackSize,
                              ThreadStartRoutine startAddress, void* parameter, DWORD creationFlags,
                              DWORD* threadId);
DWORD __stdcall GetCurrentThreadId();

// Time. The 64-bit tick count is TickCount64 (win32_tick_count.h): GetTickCount64 is not on every
// Windows the library runs on.
DWORD __stdcall GetTickCount();
void __stdcall Sleep(DWORD milliseconds);

}  // extern "C"

}  // namespace nyq::platform::win32
