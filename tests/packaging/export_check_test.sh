#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# .ci/check-exports.sh against small made-up shared libraries: one with the exports that src/NYQLib.map
# asks for passes, and each fault the check is there for fails it with its own message.
#
#   tests/packaging/export_check_test.sh SOURCE_DIR
set -euo pipefail

source_dir=$(cd "$1" && pwd)
map="$source_dir/src/NYQLib.map"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The header's functions, with C linkage (the check's C host only takes their addresses).
tr '\n' ' ' <"$source_dir/include/NYQLib.h" | grep -oE 'NYQ_API[[:space:]]+NYQ[A-Za-z0-9_]*[[:space:]]*\(' |
  sed -E 's/^NYQ_API[[:space:]]+([A-Za-z0-9_]+).*/extern "C" void \1() {}/' >"$work/public.cpp"
# A definition for each of the private node's patterns: nyq::a::F* gives the function nyq::a::F(),
# nyq::a::C::* a member of the class nyq::a::C, nyq::a::C::F* the member F, and a quoted "typeinfo for"
# or "vtable for" nyq::a::C the class with a virtual destructor. Free functions come first.
declare -A members=()
functions=()
while IFS= read -r pattern; do
  case "$pattern" in
    "typeinfo for "* | "vtable for "*) members[${pattern#* for }]+="" ;;
    *::) members[${pattern%::}]+=" Member" ;;
    *) functions+=("$pattern") ;;
  esac
done < <(grep -oE '^[[:space:]]*(nyq::[^;[:space:]]*|"[^"]*");' "$map" | sed -E 's/^[[:space:]]*//; s/[";*]//g')
for function in "${functions[@]}"; do
  scope=${function%::*}
  if [ -n "${members[$scope]+set}" ]; then
    members[$scope]+=" ${function##*::}"
  else
    echo "namespace $scope { void ${function##*::}() {} }"
  fi
done >"$work/private.cpp"
for scope in "${!members[@]}"; do
  class=${scope##*::}
  declarations="virtual ~$class();"
  definitions="$class::~$class() {}"
  for member in ${members[$scope]}; do
    declarations+=" void $member();"
    definitions+=" void $class::$member() {}"
  done
  echo "namespace ${scope%::*} { struct $class { $declarations }; $definitions }"
done >>"$work/private.cpp"
first_private=$(head -1 "$work/private.cpp")

failures=0
# CASE SOURCE_EDIT MAP_EDIT EXPECTED: the library made from the sources and the map, each edited by its
# sed script (an empty one keeps it; MAP_EDIT "none" links without a map), must pass the check if
# EXPECTED is empty, else fail saying EXPECTED.
check_case() {
  local name=$1 source_edit=$2 map_edit=$3 expected=$4 folder="$work/$1"
  mkdir -p "$folder/src"
  cat "$work/public.cpp" "$work/private.cpp" "$work/extra.cpp" | sed -e "${source_edit:-p;d}" >"$folder/library.cpp"
  local link=()
  if [ "$map_edit" != none ]; then
    sed -e "${map_edit:-p;d}" "$map" >"$folder/library.map"
    link=("-Wl,--version-script=$folder/library.map")
  fi
  g++ -std=c++17 -shared -fPIC -o "$folder/src/libNYQLib.so" "$folder/library.cpp" ${link[@]+"${link[@]}"}
  local status=0
  bash "$source_dir/.ci/check-exports.sh" "$folder" >"$folder/check.log" 2>&1 || status=$?
  if [ -z "$expected" ]; then
    if [ "$status" -eq 0 ]; then
      echo "$name: passed"
    else
      echo "$name: the check refused a sound library:"
      cat "$folder/check.log"
      failures=$((failures + 1))
    fi
  elif [ "$status" -eq 0 ] || ! grep -qF "$expected" "$folder/check.log"; then
    echo "$name: the check did not fail saying '$expected':"
    cat "$folder/check.log"
    failures=$((failures + 1))
  else
    echo "$name: refused, as it should be"
  fi
}

# What the faulty libraries add, each exported only where its case's map asks for it.
cat >"$work/extra.cpp" <<'EOF'
#include <string>
#include <vector>
std::vector<std::string> Names() { return std::vector<std::string>(2, "name"); }
namespace nyq { int counter = 1; void Unlisted() {} }
EOF
add_pattern() { echo "s|extern \"C++\" {|extern \"C++\" { $1;|"; }

check_case sound_library "" "" ""
check_case standard_template_leaks "" "$(add_pattern 'std::*')" "the standard library's or the compiler's own symbol"
check_case data_leaks "" "$(add_pattern 'nyq::counter')" "not plain functions"
check_case function_not_in_the_list "" "$(add_pattern 'nyq::Unlisted*')" "matched by none of its patterns"
check_case renamed_function "\\|^${first_private//\*/\\*}\$|d" "" "matches no function of the library (renamed?)"
check_case header_function_in_private_node "" \
  's|^    NYQOpen;$||; /^NYQLIB_PRIVATE_0 {$/,/global:/ s|global:|global: NYQOpen;|' "to a node other than NYQLIB_0"
check_case no_version_script "" none "exported outside the nodes"

[ "$failures" -eq 0 ] || exit 1
echo "export_check_test: the check passes the sound library and refuses each fault"
