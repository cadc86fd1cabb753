# SPDX-License-Identifier: MIT
# Cross build for Windows with Debian's MinGW-w64 compilers; the including toolchain file sets
# NYQ_MINGW_TRIPLE, CMAKE_SYSTEM_PROCESSOR and NYQ_WINDOWS_FLOOR, the _WIN32_WINNT value of the oldest
# Windows the build runs on: the system headers then declare nothing newer, and whatever newer the
# code wants it finds at run time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=${NYQ_WINDOWS_FLOOR} -DWINVER=${NYQ_WINDOWS_FLOOR}")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=${NYQ_WINDOWS_FLOOR} -DWINVER=${NYQ_WINDOWS_FLOOR}")

set(CMAKE_C_COMPILER ${NYQ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NYQ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NYQ_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot only; build tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${NYQ_MINGW_TRIPLE})
# Each prefix that CMAKE_PREFIX_PATH names (an unpacked release zip's x86/ or x64/, the install tree of a
# MinGW build) is a root of its own: the modes below would otherwise look for it under the compiler's
# root only, where it is not, and find_package(NYQLib) would fail.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

