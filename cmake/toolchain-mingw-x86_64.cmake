# SPDX-License-Identifier: MIT
# 64-bit Windows DLL: cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NYQ_MINGW_TRIPLE x86_64-w64-mingw32)
# The oldest Windows the build runs on: Windows XP x64 and Server 2003 (docs/windows.md).
set(NYQ_WINDOWS_FLOOR 0x0502)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)
