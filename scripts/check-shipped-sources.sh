#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the bindings and examples that an install or a release package holds (SHARE_DIR: its
# share/NYQLib) against the source tree: each file there is one that the tree keeps under version
# control, and each such file of bindings/ and examples/ (their CMakeLists.txt apart) is there. So
# what a compiler or a checker left in the tree (Free Pascal's .o and .ppu, __pycache__) is not
# shipped, and a source file added to the tree but not to the install list is noticed.
#
#   scripts/check-shipped-sources.sh SHARE_DIR
#
# Outside a git checkout only the first half runs, against the file kinds that sources have.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 SHARE_DIR" >&2
  exit 64
fi
share=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
fail() {
  echo "check-shipped-sources: $*" >&2
  exit 1
}

shipped=$(cd "$share" && find bindings examples -type f | LC_ALL=C sort)
[ -n "$shipped" ] || fail "$share holds no bindings or examples"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  tracked=$(git -C "$source_dir" ls-files bindings examples | grep -v '/\?CMakeLists\.txt$' | LC_ALL=C sort)
  extra=$(LC_ALL=C comm -23 <(echo "$shipped") <(echo "$tracked"))
  missing=$(LC_ALL=C comm -13 <(echo "$shipped") <(echo "$tracked"))
  [ -z "$extra" ] || fail "$share holds files that are no sources of the tree: $(echo $extra)"
  [ -z "$missing" ] || fail "$share lacks sources of the tree (add them to cmake/Install.cmake): $(echo $missing)"
else
  extra=$(echo "$shipped" | grep -Ev '\.(cs|csproj|pas|bas|py|pyi|typed|toml|md|c|sh)$|/py\.typed$' || true)
  [ -z "$extra" ] || fail "$share holds files that are no sources: $(echo $extra)"
fi
echo "check-shipped-sources: $(echo "$shipped" | wc -l) files in $share, each a source of the tree"
