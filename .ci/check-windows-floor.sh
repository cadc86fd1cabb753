#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that the shipped Windows binaries of a MinGW build (NYQLib.dll and tools/*.exe) load on the
# oldest Windows the project supports, Windows XP (docs/windows.md): none of them may import, from
# KERNEL32.dll or msvcrt.dll, a function that came after it. What the code wants of a newer Windows it finds at run
# time with GetProcAddress and goes without where it is missing (GetTickCount64, the library search
# flags). The lists name the newer functions of the two DLLs that code of this kind reaches for: in
# msvcrt.dll the 64-bit file positions and the bounds-checked string calls came with Vista.
#
#   .ci/check-windows-floor.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 64
fi
build=$1
dll="$build/src/NYQLib.dll"
[ -f "$dll" ] || { echo "check-windows-floor: no $dll" >&2; exit 1; }

newer_than_xp=(
  GetTickCount64 GetSystemTimePreciseAsFileTime
  AddDllDirectory RemoveDllDirectory SetDefaultDllDirectories
  InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared ReleaseSRWLockExclusive
  ReleaseSRWLockShared TryAcquireSRWLockExclusive TryAcquireSRWLockShared
  InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW WakeConditionVariable
  WakeAllConditionVariable InitOnceExecuteOnce InitOnceBeginInitialize InitOnceComplete
  InitializeCriticalSectionEx WaitOnAddress WakeByAddressSingle WakeByAddressAll
  CreateEventExA CreateEventExW CreateMutexExA CreateMutexExW CreateSemaphoreExA CreateSemaphoreExW
  CancelIoEx CancelSynchronousIo GetQueuedCompletionStatusEx SetFileCompletionNotificationModes
  GetFileInformationByHandleEx SetFileInformationByHandle GetFinalPathNameByHandleA
  GetFinalPathNameByHandleW CreateSymbolicLinkA CreateSymbolicLinkW CreateFile2 CopyFile2
  QueryFullProcessImageNameA QueryFullProcessImageNameW GetThreadId GetCurrentProcessorNumber
  FlsAlloc FlsFree FlsGetValue FlsSetValue GetErrorMode SetThreadErrorMode
  GetLocaleInfoEx LCMapStringEx CompareStringEx GetUserDefaultLocaleName
  CreateThreadpoolWork SubmitThreadpoolWork CreateThreadpoolTimer
)
msvcrt_newer_than_xp=(
  _fseeki64 _ftelli64 memcpy_s memmove_s strcpy_s strncpy_s strcat_s sprintf_s _snprintf_s
  _set_invalid_parameter_handler _get_invalid_parameter_handler
)

failures=0
for binary in "$dll" "$build"/tools/*.exe; do
  [ -f "$binary" ] || continue
  case "$(basename "$binary")" in *_msvc.exe) continue ;; esac
  # Each import as DLL:NAME, the DLL in lower case.
  imports=$(objdump -p "$binary" | awk '
    /DLL Name:/ { dll = tolower($3); next }
    dll != "" && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print dll ":" $NF }')
  for name in "${newer_than_xp[@]/#/kernel32.dll:}" "${msvcrt_newer_than_xp[@]/#/msvcrt.dll:}"; do
    if grep -qx "$name" <<<"$imports"; then
      echo "check-windows-floor: $binary imports $name, which Windows XP does not have" >&2
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "check-windows-floor: the binaries of $build import nothing from KERNEL32.dll or msvcrt.dll that Windows XP lacks"
