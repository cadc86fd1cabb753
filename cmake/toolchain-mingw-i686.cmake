# SPDX-License-Identifier: MIT
# 32-bit Windows DLL: cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NYQ_MINGW_TRIPLE i686-w64-mingw32)
# The oldest Windows the build runs on: Windows XP (docs/windows.md).
set(NYQ_WINDOWS_FLOOR 0x0501)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
