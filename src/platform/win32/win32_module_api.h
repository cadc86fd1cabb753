// SPDX-License-Identifier: MIT
// The Win32 calls that load a library at run time, declared from their documented binary interface
// like the rest of win32_api.h, and kept apart from it: the keyboard-controller access, the functions
// that newer systems add, and the threads that keep the library loaded while they run in it.
#pragma once

#include <cstring>

#include "platform/win32/win32_api.h"

namespace nyq::platform::win32 {

// LoadLibraryExA: search only the application's folder, System32 and the folders added for the
// process, never the current directory or the PATH.
constexpr DWORD kLoadLibrarySearchDefaultDirs = 0x00001000u;
// LoadLibraryExA: search System32 only.
constexpr DWORD kLoadLibrarySearchSystem32 = 0x00000800u;
// LoadLibraryExA with an absolute path: the DLL's own folder comes first in the search for what it
// imports. Known to every Windows; the search flags above only to Windows 8, or to Vista SP2 and 7 with
// the update that brought AddDllDirectory, and the others refuse them with ERROR_INVALID_PARAMETER
// (kErrorInvalidParameter, win32_api.h).
constexpr DWORD kLoadWithAlteredSearchPath = 0x00000008u;
// The longest path that the A calls take.
constexpr DWORD kMaxPath = 260;

// GetProcAddress's generic function pointer, converted by the caller to the function's real type.
using ProcAddress = void (*)();

// GetModuleHandleExA: the module that holds an address, with a reference of the caller's own.
constexpr DWORD kGetModuleHandleExFromAddress = 0x00000004u;

extern "C" {
HINSTANCE __stdcall LoadLibraryExA(const char* fileName, HANDLE reservedFile, DWORD flags);
ProcAddress __stdcall GetProcAddress(HINSTANCE module, const char* procName);
BOOL __stdcall FreeLibrary(HINSTANCE module);
HINSTANCE __stdcall GetModuleHandleA(const char* moduleName);
BOOL __stdcall GetModuleHandleExA(DWORD flags, const char* moduleName, HINSTANCE* module);
[[noreturn]] void __stdcall FreeLibraryAndExitThread(HINSTANCE module, DWORD exitCode);
DWORD __stdcall GetModuleFileNameA(HINSTANCE module, char* fileName, DWORD size);
unsigned __stdcall GetSystemDirectoryA(char* buffer, unsigned size);
}

// Finds `name` in `module` and stores it as the function type of `target`; false when it is missing.
template <typename Function>
bool Resolve(HINSTANCE module, const char* name, Function* target) {
    const ProcAddress address = GetProcAddress(module, name);
    if (address == nullptr) {
        return false;
    }
    static_assert(sizeof(Function) == sizeof(address), "function pointers have one size");
    std::memcpy(target, &address, sizeof address);
    return true;
}

}  // namespace nyq::platform::win32
