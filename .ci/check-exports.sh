#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the export table of a build's library against the public header: it must hold exactly the
# functions that include/NYQLib.h declares with NYQ_API, each under its plain name (no leading
# underscore, no @N suffix), and nothing else. For a Windows build's NYQLib.dll there must also be no
# export by ordinal only. A Linux build's libNYQLib.so has two version nodes (src/NYQLib.map): the
# header's functions are exactly those of NYQLIB_0; every other defined dynamic symbol is a function of
# NYQLIB_PRIVATE_0, the project's tools' node, whose demangled name one of that node's patterns matches,
# and each pattern matches some export (a renamed function leaves its pattern behind). No data but a
# listed class's type information and virtual table, no other weak symbol (the standard library's
# template instances) and no std:: name is exported, and a C host linked against the library binds its
# NYQ references to NYQLIB_0 only.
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

public_node=NYQLIB_0
private_node=NYQLIB_PRIVATE_0
if [ "$triple" = ELF ]; then
  # Every defined symbol of the dynamic symbol table as "TYPE NAME VERSION", the version nodes' own
  # symbols left out. The public node's names are what the header is checked against.
  nm -D --defined-only "$shared" | awk '{ print $(NF - 1), $NF }' | sed -E 's/@@?/ /' |
    awk -v public="$public_node" -v private="$private_node" \
      '!($1 == "A" && ($2 == public || $2 == private) && NF == 2)' >"$work/dynamic"
  awk -v node="$public_node" '$3 == node { print $2 }' "$work/dynamic" | sort >"$work/exported"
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

private_count=0
if [ "$triple" = ELF ]; then
  map="$root/src/NYQLib.map"
  # The private node's patterns, comments dropped: its globs of names in the nyq namespace, and its
  # quoted names (a class's type information and virtual table), which hold no glob character.
  sed -E 's|/\*.*\*/||' "$map" | awk -v node="$private_node" '
    $0 ~ "^" node "[[:space:]]*[{]" { inNode = 1; next }
    inNode && /^[}]/ { exit }
    inNode && /^[[:space:]]*(nyq::[^;[:space:]]*|"[^"]*");/ {
      sub(/^[[:space:]]*/, ""); sub(/;.*/, ""); gsub(/"/, ""); print }' >"$work/patterns"
  # A demangled name against a pattern, as the linker matches them: a glob.
  # shellcheck disable=SC2053 # the right side is a glob on purpose
  name_matches() { [[ $1 == $2 ]]; }
  pattern_matches() { name_matches "$2" "$1"; }
  # Whether COMMAND ARGUMENT... LINE succeeds for some line of FILE.
  any_line() {
    local file=$1 line
    shift
    while IFS= read -r line; do
      "$@" "$line" && return 0
    done <"$file"
    return 1
  }
  [ -s "$work/patterns" ] || fail "found no pattern of the node $private_node in $map"
  others=$(awk -v a="$public_node" -v b="$private_node" '$3 != a && $3 != b { print $2 "@" $3 }' "$work/dynamic" |
    tr '\n' ' ')
  [ -z "$others" ] || fail "exported outside the nodes $public_node and $private_node: $others"
  # Data only as the type information and virtual table of a class of the library's.
  not_code=$(awk '$1 != "T" { print $1 " " $2 }' "$work/dynamic" | c++filt |
    grep -vE '^[VDR] (typeinfo|vtable) for nyq::[A-Za-z0-9_:]+$' | tr '\n' ';' || true)
  [ -z "$not_code" ] || fail "exported symbols that are not plain functions (data, weak or unique): $not_code"
  awk -v node="$private_node" '$3 == node { print $2 }' "$work/dynamic" | sort -u >"$work/private-mangled"
  c++filt <"$work/private-mangled" | sort -u >"$work/private"
  private_count=$(wc -l <"$work/private")
  while IFS= read -r name; do
    # The name before its parameter list, which may well name standard types.
    case "${name%%(*}" in
      "typeinfo for nyq::"* | "vtable for nyq::"*) ;;
      std::* | *" std::"* | "typeinfo "* | "vtable "* | "VTT "* | "guard variable "* | "construction vtable "*)
        fail "the standard library's or the compiler's own symbol is exported: $name"
        continue
        ;;
    esac
    any_line "$work/patterns" name_matches "$name" ||
      fail "exported in $private_node but matched by none of its patterns in NYQLib.map: $name"
  done <"$work/private"
  while IFS= read -r pattern; do
    any_line "$work/private" pattern_matches "$pattern" ||
      fail "the pattern $pattern of $private_node matches no function of the library (renamed?)"
  done <"$work/patterns"

  # A C host that takes every function of the header must need the public node and no other. An
  # instrumented library needs the sanitizer's runtime, which a plain C host does not link.
  nm -D --undefined-only "$shared" >"$work/undefined"
  if grep -qE ' __(asan|ubsan|tsan|msan)_' "$work/undefined"; then
    echo "check-exports: $shared is instrumented: the C host's binding is checked in a plain build"
  else
    {
      echo '#include "NYQLib.h"'
      echo 'typedef void (*Function)(void);'
      echo 'int main(void) {'
      echo '  volatile Function functions[] = {'
      sed 's/.*/    (Function)\&&,/' "$work/declared"
      echo '  };'
      echo '  return functions[0] == 0;'
      echo '}'
    } >"$work/host.c"
    if ! "${CC:-cc}" -std=c99 -I"$root/include" -o "$work/host" "$work/host.c" -L"$(dirname "$shared")" -lNYQLib \
      2>"$work/host.log"; then
      cat "$work/host.log" >&2
      fail "a C host that takes every function of NYQLib.h does not link against $shared"
    else
      objdump -T "$work/host" | awk '/NYQ/ { print $(NF - 1), $NF }' | tr -d '()' | sort >"$work/host-references"
      unbound=$(awk -v node="$public_node" '$1 != node { print $2 "@" $1 }' "$work/host-references" | tr '\n' ' ')
      [ -z "$unbound" ] || fail "a C host binds these references to a node other than $public_node: $unbound"
      bound=$(wc -l <"$work/host-references")
      [ "$bound" -eq "$declared_count" ] ||
        fail "a C host that takes the $declared_count functions has $bound references to them"
      needed=$(readelf -V "$work/host" | awk '/File: libNYQLib/ { inFile = 1; next }
        inFile && /File:/ { exit } inFile && /Name:/ { print $3 }' | sort -u | tr '\n' ' ')
      [ "$needed" = "$public_node " ] || fail "a C host needs the versions '$needed' of libNYQLib, not $public_node alone"
      LD_LIBRARY_PATH="$(dirname "$shared")" "$work/host" || fail "a C host linked against $shared does not start"
    fi
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "check-exports: $library does not export exactly the functions of $header" >&2
  exit 1
fi
if [ "$triple" = ELF ]; then
  echo "check-exports: $library exports exactly the $name_count functions of NYQLib.h in $public_node," \
    "and $private_count internal symbols for the tools in $private_node, each matched by its patterns"
else
  echo "check-exports: $library ($triple) exports exactly the $name_count functions of NYQLib.h, undecorated"
fi
