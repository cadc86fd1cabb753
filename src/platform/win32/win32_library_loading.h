// SPDX-License-Identifier: MIT
// Loading a DLL at run time from the folders that the system keeps libraries in: the application's
// folder, then System32; never the current directory or the PATH, where a planted DLL of the same name
// could lie. Where LoadLibraryExA knows the search flags for that (Windows 8, and Vista SP2 and 7 with
// the update that brought AddDllDirectory) the system searches; elsewhere (Windows XP, Vista and 7
// without that update) the two folders are tried in turn by absolute path.
#pragma once

#include "platform/win32/win32_module_api.h"

namespace nyq::platform::win32 {

// Any thread. Null when the DLL is in neither folder or does not load; a non-null module is given
// back with FreeLibrary.
HINSTANCE LoadLibraryFromKnownFolders(const char* fileName);

// Any thread. The same from System32 alone, for the system's own DLLs (Winsock): a DLL of that name
// beside the program is never taken for it.
HINSTANCE LoadSystemLibrary(const char* fileName);

// Tests: true makes LoadLibraryFromKnownFolders and LoadSystemLibrary take the absolute paths, as where the
// search flags are missing.
void PretendLibrarySearchFlagsMissing(bool missing);

}  // namespace nyq::platform::win32
