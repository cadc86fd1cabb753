// SPDX-License-Identifier: MIT
/* memcmp as msvcrt.dll provides it, for the MSVC-ABI host built without MSVC headers. */
#pragma once
#include <stddef.h>
int __cdecl memcmp(const void* first, const void* second, size_t count);
