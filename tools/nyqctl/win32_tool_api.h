// SPDX-License-Identifier: MIT
// The Win32 functions that nyqctl calls beyond those of the library's own Windows backend (whose
// declarations it shares), declared from their documented binary interface.
#pragma once

#include "platform/win32/win32_api.h"

namespace nyq::tool::win32 {

using namespace nyq::platform::win32;

// GetLastError after CreateFileA, beside the backend's codes of a name that names nothing.
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorSharingViolation = 32;

// MultiByteToWideChar, WideCharToMultiByte.
constexpr unsigned kCodePageAnsi = 0;
constexpr unsigned kCodePageUtf8 = 65001;

// GetStdHandle.
constexpr DWORD kStdErrorHandle = static_cast<DWORD>(-12);

extern "C" {
// The console's mode; fails for a handle that is no console (a file or a pipe).
BOOL __stdcall GetConsoleMode(HANDLE console, DWORD* mode);
HANDLE __stdcall GetStdHandle(DWORD handle);
DWORD __stdcall GetCurrentProcessId();
int __stdcall MultiByteToWideChar(unsigned codePage, DWORD flags, const char* text, int length, wchar_t* wide,
                                  int wideLength);
int __stdcall WideCharToMultiByte(unsigned codePage, DWORD flags, const wchar_t* wide, int wideLength,
                                  char* text, int length, const char* defaultChar, BOOL* usedDefaultChar);
// The targets of an MS-DOS device name ("COM3" -> "\Device\Serial2"), each ended by a zero; 0 when
// the name is not defined.
DWORD __stdcall QueryDosDeviceA(const char* deviceName, char* targetPath, DWORD max);
}

}  // namespace nyq::tool::win32
