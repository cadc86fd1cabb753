// SPDX-License-Identifier: MIT
/* The part of the C library's stdio that the examples use, as msvcrt.dll provides it: the MSVC-ABI
 * host is built without a Windows SDK or MSVC headers. */
#pragma once
int __cdecl printf(const char* format, ...);
