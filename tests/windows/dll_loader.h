// SPDX-License-Identifier: MIT
// Loading a DLL at run time, declared from the documented Win32 interface like the library's own
// platform calls, so that the test program too includes no system header.
#pragma once

#include "platform/win32/win32_api.h"

namespace nyq::wintest {

// GetProcAddress's generic function pointer; the caller casts it to the function's real type.
using FarProc = void (*)();

extern "C" {
platform::win32::HINSTANCE __stdcall LoadLibraryA(const char* fileName);
FarProc __stdcall GetProcAddress(platform::win32::HINSTANCE module, const char* procName);
platform::win32::BOOL __stdcall FreeLibrary(platform::win32::HINSTANCE module);
platform::win32::HINSTANCE __stdcall GetModuleHandleA(const char* moduleName);
}

}  // namespace nyq::wintest
