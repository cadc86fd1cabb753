#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that a Linux build's tools use the build's libNYQLib.so and hold no copy of it: nyqctl and
# nyq-sim need libNYQLib.so.0 and the loader finds the one in BUILD_DIR/src, and no tool defines a
# function or a variable that the library's own objects define (the emulator and the pty code beside
# them are the tools' own). Inline and template code that a header gives to both is no copy.
#
#   scripts/check-tool-linkage.sh BUILD_DIR
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 64
fi
build=$(cd "$1" && pwd)
library_objects="$build/src/libNYQLib.a"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "check-tool-linkage: $*" >&2
  failures=$((failures + 1))
}

[ -f "$library_objects" ] || { echo "check-tool-linkage: no $library_objects" >&2; exit 1; }
# What the library's objects define for good (code, data, read-only data, zeroed data), by symbol.
nm --defined-only --extern-only "$library_objects" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TDRB]$/ { print $3 }' |
  sort -u >"$work/library"

checked=()
for tool in nyqctl nyq-sim nyq-mkfirmware; do
  program="$build/tools/$tool"
  if [ ! -x "$program" ]; then
    [ "$tool" != nyqctl ] || fail "no $program: it did not link?"
    continue
  fi
  checked+=("$tool")
  nm --defined-only "$program" | awk 'NF == 3 { print $3 }' | sort -u >"$work/$tool"
  copied=$(comm -12 "$work/library" "$work/$tool" | c++filt | awk 'NR <= 5' | tr '\n' ';')
  [ -z "$copied" ] || fail "$tool holds code or data of the library itself: $copied"
  case "$tool" in
    nyq-mkfirmware) continue ;; # it calls nothing of the library
  esac
  dynamic=$(readelf -d "$program")
  grep -q 'Shared library: \[libNYQLib\.so\.0\]' <<<"$dynamic" || fail "$tool does not need libNYQLib.so.0"
  found=$(ldd "$program" | awk '$1 == "libNYQLib.so.0" { print $3 }')
  [ "$found" = "$build/src/libNYQLib.so.0" ] ||
    fail "$tool finds libNYQLib.so.0 at '$found', not in its build tree $build/src"
done
[ "${#checked[@]}" -gt 0 ] || fail "no tool in $build/tools"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "check-tool-linkage: ${checked[*]} hold no copy of the library; nyqctl and nyq-sim use $build/src/libNYQLib.so.0"
