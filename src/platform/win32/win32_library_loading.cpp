// SPDX-License-Identifier: MIT
#include "platform/win32/win32_library_loading.h"

#include <atomic>
#include <cstring>

namespace nyq::platform::win32 {
namespace {

std::atomic<bool> flagsPretendedMissing{false};

// Whether LoadLibraryExA takes the search flags: the system documents that a kernel32 with
// AddDllDirectory does.
bool SearchFlagsKnown() {
    if (flagsPretendedMissing.load()) {
        return false;
    }
    const HINSTANCE kernel = GetModuleHandleA("kernel32.dll");
    return kernel != nullptr && GetProcAddress(kernel, "AddDllDirectory") != nullptr;
}

// `folder`, a backslash and `fileName` into `path` (kMaxPath bytes); false when it does not fit or the
// folder is empty.
bool JoinPath(const char* folder, size_t folderLength, const char* fileName, char* path) {
    const size_t nameLength = std::strlen(fileName);
    if (folderLength == 0 || folderLength + 1 + nameLength + 1 > kMaxPath) {
        return false;
    }
    std::memcpy(path, folder, folderLength);
    path[folderLength] = '\\';
    std::memcpy(path + folderLength + 1, fileName, nameLength + 1);
    return true;
}

HINSTANCE LoadFromFolder(const char* folder, size_t folderLength, const char* fileName) {
    char path[kMaxPath];
    if (!JoinPath(folder, folderLength, fileName, path)) {
        return nullptr;
    }
    return LoadLibraryExA(path, nullptr, kLoadWithAlteredSearchPath);
}

HINSTANCE LoadFromSystemFolder(const char* fileName) {
    char system[kMaxPath];
    const unsigned systemLength = GetSystemDirectoryA(system, kMaxPath);
    if (systemLength == 0 || systemLength >= kMaxPath) {
        return nullptr;
    }
    return LoadFromFolder(system, systemLength, fileName);
}

// The application's folder (that of the process's program file), then System32.
HINSTANCE LoadByAbsolutePath(const char* fileName) {
    char program[kMaxPath];
    const DWORD length = GetModuleFileNameA(nullptr, program, kMaxPath);
    if (length > 0 && length < kMaxPath) {
        const char* slash = std::strrchr(program, '\\');
        if (slash != nullptr) {
            const HINSTANCE module = LoadFromFolder(program, static_cast<size_t>(slash - program), fileName);
            if (module != nullptr) {
                return module;
            }
        }
    }
    return LoadFromSystemFolder(fileName);
}

}  // namespace

HINSTANCE LoadLibraryFromKnownFolders(const char* fileName) {
    if (SearchFlagsKnown()) {
        const HINSTANCE module = LoadLibraryExA(fileName, nullptr, kLoadLibrarySearchDefaultDirs);
        // A system that has AddDllDirectory and still refuses the flag is treated as one without it.
        if (module != nullptr || GetLastError() != kErrorInvalidParameter) {
            return module;
        }
    }
    return LoadByAbsolutePath(fileName);
}

HINSTANCE LoadSystemLibrary(const char* fileName) {
    if (SearchFlagsKnown()) {
        const HINSTANCE module = LoadLibraryExA(fileName, nullptr, kLoadLibrarySearchSystem32);
        if (module != nullptr || GetLastError() != kErrorInvalidParameter) {
            return module;
        }
    }
    return LoadFromSystemFolder(fileName);
}

void PretendLibrarySearchFlagsMissing(bool missing) {
    flagsPretendedMissing.store(missing);
}

}  // namespace nyq::platform::win32
