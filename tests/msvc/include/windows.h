// SPDX-License-Identifier: MIT
/* The one Win32 function that the examples call, for the MSVC-ABI host built without a Windows SDK. */
#pragma once
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
