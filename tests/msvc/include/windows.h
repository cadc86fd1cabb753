// SPDX-License-Identifier: MIT
/* The Win32 calls that the examples make, for the MSVC-ABI host built without a Windows SDK: Sleep, and
 * the interlocked calls, which MSVC (and clang for its ABI) compiles inline. */
#pragma once
typedef long LONG;
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
long _InterlockedIncrement(long volatile* addend);
long _InterlockedCompareExchange(long volatile* destination, long exchange, long comparand);
#define InterlockedIncrement _InterlockedIncrement
#define InterlockedCompareExchange _InterlockedCompareExchange
