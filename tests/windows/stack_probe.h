// SPDX-License-Identifier: MIT
// Whether an export really uses the calling convention that its name promises. On 32-bit Windows a
// __stdcall function removes its own arguments from the stack; a __cdecl one leaves them to the
// caller, which a caller of the wrong convention does not notice until its stack has drifted.
#pragma once

#include <cstdint>

namespace nyq::wintest {

// Calls `function` with the `count` 32-bit arguments of `arguments` and returns how many bytes of them
// it removed from the stack: 4 x `count` for __stdcall, 0 for __cdecl. Only built for 32-bit x86.
extern "C" int ArgumentBytesRemovedByCallee(const void* function, const uint32_t* arguments, int count);

}  // namespace nyq::wintest
