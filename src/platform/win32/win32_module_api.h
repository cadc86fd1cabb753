// SPDX-License-Identifier: MIT
// The Win32 calls that load a library at run time, declared from their documented binary interface
// like the rest of win32_api.h, and kept apart from it: only what loads a library of its own (the
// keyboard-controller access, Winsock) uses them.
#pragma once

#include <cstring>

#include "platform/win32/win32_api.h"

namespace nyq::platform::win32 {

// LoadLibraryExA: search only the application's folder, System32 and the folders added for the
// process, never the current directory or the PATH.
constexpr DWORD kLoadLibrarySearchDefaultDirs = 0x00001000u;

// GetProcAddress's generic function pointer, converted by the caller to the function's real type.
using ProcAddress = void (*)();

extern "C" {
HINSTANCE __stdcall LoadLibraryExA(const char* fileName, HANDLE reservedFile, DWORD flags);
ProcAddress __stdcall GetProcAddress(HINSTANCE module, const char* procName);
BOOL __stdcall FreeLibrary(HINSTANCE module);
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
