#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the export table of a build's library against the public header: it must hold exactly the
# functions that include/NYQLib.h declares with NYQ_API, each under its plain name (no leading
# underscore, no @N suffix), and nothing else. For a Windows build's NYQLib.dll there must also be no
# export by ordinal only; for a Linux build's libNYQLib.so, no other defined dynamic symbol (data, the
# standard library's weak template instances).
#
#   .ci/check-exports.sh BUILD_DIR
#
# Works on the 32-bit and the 64-bit DLL and on the shared library; the list of names comes from the
# header on every run, and the header must declare exactly the library's 21 functions (the RS232 ones
# and the three of the PS/2 line). Exits 1 with the differences on a mismatch.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 64
fi
root=$(cd "$(dirname "$0")/.." && pwd)
header="$root/include/NYQLib.h"
dll="$1/src/NYQLib.dll"
shared="$1/src/libNYQLib.so"
if [ -f "$dll" ]; then
  library=$dll
  # The objdump that knows the DLL's format, by the machine field of its PE header.
  read_le() { od -An -t u"$2" -j "$1" -N "$2" "$dll" | tr -d ' '; }
  case "$(read_le $(($(read_le 60 4) + 4)) 2)" in
    332) triple=i686-w64-mingw32 ;;
    34404) triple=x86_64-w64-mingw32 ;;
    *) echo "check-exports: $dll is no x86 or x86-64 DLL" >&2; exit 1 ;;
  esac
  objdump=objdump
  if command -v "$triple-objdump" >/dev/null; then
    objdump="$triple-objdump"
  fi
elif [ -f "$shared" ]; then
  library=$shared
  triple=ELF
else
  echo "check-exports: neither $dll nor $shared is there" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Declared: every "NYQ_API NYQname(" of the header, declarations that span lines included.
tr '\n' ' ' <"$header" | grep -oE 'NYQ_API[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(' |
  sed -E 's/^NYQ_API[[:space:]]+([A-Za-z0-9_]+).*/\1/' | sort >"$work/declared"
if [ ! -s "$work/declared" ]; then
  echo "check-exports: found no NYQ_API function in $header" >&2
  exit 1
fi
expected_count=21
declared_count=$(wc -l <"$work/declared")
if [ "$declared_count" -ne "$expected_count" ]; then
  echo "check-exports: $header declares $declared_count NYQ_API functions, not the library's $expected_count" >&2
  exit 1
fi

if [ "$triple" = ELF ]; then
  # Exported: every defined symbol of the dynamic symbol table, version suffixes dropped.
  nm -D --defined-only "$shared" | awk '{ print $NF }' | sed 's/@.*//' | sort >"$work/exported"
else
  "$objdump" -p "$dll" >"$work/objdump"
  # Exported: the names of the [Ordinal/Name Pointer] table, one per line.
  awk '/\[Ordinal\/Name Pointer\] Table/ { inTable = 1; next }
       inTable && /^[[:space:]]*$/ { exit }
       inTable && /^[[:space:]]*\[/ { print $NF }' "$work/objdump" | sort >"$work/exported"
  address_count_hex=$(awk '/^Number in:/ { inNumbers = 1; next }
                           inNumbers && /Export Address Table/ { print $NF; exit }' "$work/objdump")
  address_count=$((16#${address_count_hex:-0}))
  dll_name=$(awk '/^Name[[:space:]]/ { print $NF; exit }' "$work/objdump")
fi

failures=0
fail() {
  echo "check-exports: $*" >&2
  failures=$((failures + 1))
}

# Each list on one line, names separated by blanks.
missing=$(comm -23 "$work/declared" "$work/exported" | tr '\n' ' ')
extra=$(comm -13 "$work/declared" "$work/exported" | tr '\n' ' ')
duplicated=$(uniq -d "$work/exported" | tr '\n' ' ')
[ -z "$missing" ] || fail "declared in NYQLib.h but not exported under its plain name (is it in src/NYQLib.def?): $missing"
[ -z "$extra" ] || fail "exported but not declared with NYQ_API in NYQLib.h: $extra"
[ -z "$duplicated" ] || fail "exported more than once: $duplicated"
decorated=$(grep -E '^_|@' "$work/exported" | tr '\n' ' ' || true)
[ -z "$decorated" ] || fail "decorated export names: $decorated"
name_count=$(wc -l <"$work/exported")
if [ "$triple" != ELF ]; then
  [ "$address_count" -eq "$name_count" ] ||
    fail "$address_count exported addresses for $name_count names: some export has no name"
  [ "$dll_name" = NYQLib.dll ] || fail "the export table names the library '$dll_name', not NYQLib.dll"
fi

if [ "$failures" -ne 0 ]; then
  echo "check-exports: $library does not export exactly the functions of $header" >&2
  exit 1
fi
echo "check-exports: $library ($triple) exports exactly the $name_count functions of NYQLib.h, undecorated"
