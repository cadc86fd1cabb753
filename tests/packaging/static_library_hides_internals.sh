#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# An integrator's own shared library that takes in the whole static library exports the NYQ functions it
# chooses to and nothing of the library's insides.
#   static_library_hides_internals.sh INCLUDE_DIR LIBNYQLIB_A C_COMPILER
set -euo pipefail
include=$1
archive=$2
cc=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '#include "NYQLib.h"\nint host_entry(void) { int major, minor; return NYQGetVersion(&major, &minor); }\n' \
  >"$scratch/host.c"
"$cc" -shared -fPIC -I"$include" "$scratch/host.c" -o "$scratch/libhost.so" \
  -Wl,--whole-archive "$archive" -Wl,--no-whole-archive -lstdc++ -lpthread
leaked=$(nm -D --defined-only "$scratch/libhost.so" | awk '{ print $3 }' | c++filt | grep 'nyq::' || true)
if [ -n "$leaked" ]; then
  echo "the static library's insides are exported from a host's shared library:" >&2
  printf '%s\n' "$leaked" | head -20 >&2
  exit 1
fi
nm -D --defined-only "$scratch/libhost.so" | grep -q ' NYQOpen$' || { echo "NYQOpen is not exported" >&2; exit 1; }
echo "static_library_hides_internals: a host's shared library exports no internal symbol of libNYQLib.a"
