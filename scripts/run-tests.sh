#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every test of the project on this machine, installing what is missing first:
#   1. the Windows DLLs (32- and 64-bit) cross-built with MinGW, their export tables and their imports
#      (nothing newer than Windows XP) checked, and the Windows release zip made and checked;
#   2. the Linux build with g++: the unit and integration suites, the pty tests, the Windows test
#      program and the MSVC-built host run under Wine against both DLLs, and the install, package and
#      export checks of the Linux library; the Debian packages built, checked with lintian, installed
#      and used by hosts;
#   3. the same suites built with clang under AddressSanitizer and UndefinedBehaviorSanitizer, and under
#      ThreadSanitizer, each with the tools, the examples and the test hosts and their end-to-end tests;
#      the library built with clang's thread-safety analysis, its warnings as errors;
#   4. short runs of every fuzz target;
#   5. clang-format and clang-tidy over the sources.
# Build trees go to build-ci/. Set NYQ_SKIP_LINT=1 to leave out step 5 while iterating, NYQ_JOBS=N to build
# and test with N jobs instead of one per core.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out="$root/build-ci"
jobs=${NYQ_JOBS:-$(nproc)}

stage() { printf '\n=== %s ===\n' "$*"; }

stage "packages"
bash scripts/install-deps.sh

stage "Windows DLLs (MinGW i686, x86_64)"
for arch in i686 x86_64; do
  cmake -S . -B "$out/win-$arch" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DNYQ_PACKAGE_WIN64_BUILD="$out/win-x86_64" >/dev/null
  cmake --build "$out/win-$arch" -j"$jobs"
  bash .ci/check-exports.sh "$out/win-$arch"
  # Windows XP is the oldest Windows they run on: nothing newer may be imported.
  bash .ci/check-windows-floor.sh "$out/win-$arch"
  # The tools are shipped alone: they may import nothing but the system's own DLLs.
  for tool in "$out/win-$arch"/tools/*.exe; do
    imports=$("$arch-w64-mingw32-objdump" -p "$tool" | awk '/DLL Name:/ { print $3 }' | sort | tr '\n' ' ')
    [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || { echo "$tool imports $imports" >&2; exit 1; }
  done
done
bash scripts/check-windows-package.sh "$out/win-i686" "$out/win-x86_64"

stage "Linux, g++"
cmake -S . -B "$out/gcc" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNYQ_BUILD_BENCHMARKS=ON \
  -DNYQ_WINDOWS_BUILD_DIRS="$out/win-i686;$out/win-x86_64" >/dev/null
cmake --build "$out/gcc" -j"$jobs"
ctest --test-dir "$out/gcc" -j"$jobs" --output-on-failure

stage "Debian packages"
# Built with the project's tests off, installed, used by hosts as installed, and removed again.
NYQ_JOBS=$jobs bash scripts/check-debian-packages.sh "$out/debian"

stage "Linux, clang with AddressSanitizer and UndefinedBehaviorSanitizer"
# With the tools: nyqctl, nyq-sim and their end-to-end tests run instrumented too.
cmake -S . -B "$out/asan" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DNYQ_SANITIZE=address,undefined -DNYQ_BUILD_TOOLS=ON >/dev/null
cmake --build "$out/asan" -j"$jobs"
# The out-of-memory tests ask for more than the machine has and expect a null result, not an abort.
ASAN_OPTIONS=allocator_may_return_null=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --test-dir "$out/asan" -j"$jobs" --output-on-failure

stage "Linux, clang with ThreadSanitizer"
# With the tools, like the ASan stage: nyqctl, nyq-sim, the examples and the C test hosts run
# instrumented too, so that a race in a host program (its callbacks run on the library's watcher
# thread) stops its test as one in the library does.
cmake -S . -B "$out/tsan" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DNYQ_SANITIZE=thread -DNYQ_BUILD_TOOLS=ON >/dev/null
cmake --build "$out/tsan" -j"$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1 ctest --test-dir "$out/tsan" -j"$jobs" --output-on-failure

stage "Linux, clang thread-safety analysis of the library"
# The locking discipline that the annotations state (src/platform/thread_annotations.h): the library alone.
cmake -S . -B "$out/thread-safety" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DNYQ_BUILD_TESTS=OFF -DNYQ_BUILD_TOOLS=OFF -DCMAKE_CXX_FLAGS="-Wthread-safety -Werror=thread-safety" >/dev/null
cmake --build "$out/thread-safety" -j"$jobs" --target NYQLib

stage "fuzz targets (short runs)"
cmake -S . -B "$out/fuzz" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DNYQ_BUILD_FUZZERS=ON -DNYQ_SANITIZE=address,undefined -DNYQ_BUILD_TESTS=OFF -DNYQ_BUILD_TOOLS=OFF >/dev/null
cmake --build "$out/fuzz" -j"$jobs"
# Each target starts from its seeds in fuzz/corpus/ (read only) and keeps what it finds in a scratch folder,
# for about 10 s: a short run that still replays every seed, also on a 2-core machine.
for fuzzer in "$out"/fuzz/fuzz/*_fuzz; do
  name=$(basename "$fuzzer")
  echo "fuzzing $name"
  scratch="$out/fuzz/corpus/$name"
  rm -rf "$scratch" && mkdir -p "$scratch"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  options=()
  # The answer target is to reach the longest answers, far beyond libFuzzer's default 4096 bytes.
  [ "$name" = control_answer_fuzz ] && options=(-max_len=70000)
  (cd "$out/fuzz" && "$fuzzer" -max_total_time=10 -print_final_stats=0 ${options[@]+"${options[@]}"} \
    "$scratch" ${seeds[@]+"${seeds[@]/#/$root/}"} 2>"$fuzzer.log") || { tail -50 "$fuzzer.log"; exit 1; }
done

if [ "${NYQ_SKIP_LINT:-0}" != 1 ]; then
  stage "clang-format"
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
  stage "clang-tidy"
  git ls-files 'src/*.cpp' 'sim/*.cpp' 'tools/*.cpp' | grep -v -e '/win32/' -e '_win32\.cpp$' |
    xargs -P "$jobs" -n 4 clang-tidy -p "$out/gcc" --quiet --warnings-as-errors='*'
  # The Win32 backend, against the MinGW compiler's own headers.
  mingw_includes=$(echo | i686-w64-mingw32-g++-posix -xc++ -E -v - 2>&1 |
    sed -n '/search starts here/,/End of search/p' | grep '^ /' | sed 's/^ /-isystem/')
  # shellcheck disable=SC2086
  clang-tidy --quiet --warnings-as-errors='*' src/platform/win32/*.cpp tools/nyqctl/*_win32.cpp -- \
    --target=i686-w64-mingw32 -std=c++17 -nostdinc $mingw_includes -Isrc -Iinclude -Itools -Itools/nyqctl \
    -isystem "$out/win-i686/tools/cli11"
fi

stage "all tests passed"
