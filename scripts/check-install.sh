#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes a Linux build of NYQLib as an integrator would: installs it into a temporary prefix, checks
# what is there (header, shared library with its SONAME and links, static library, CMake package,
# nyqlib.pc, the tools the build made, the bindings and examples as the tree's sources and nothing
# else), builds and runs a small C host through find_package (shared and
# static, in a C and C++ project and in a C-only one) and through pkg-config (shared and static),
# loads it from the installed Python binding,
# checks that the package refuses a version it does not provide, and makes the release tarball with
# CPack, whose library is stripped, its debug information in the symbols tarball beside it. Last, it configures a project that takes the source tree in
# with add_subdirectory and so must get the library without its tests.
#
#   scripts/check-install.sh BUILD_DIR
#
# The consumer is tests/packaging/consumer; compilers are the system's cc and c++ (or CC and CXX).
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 64
fi
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/.." && pwd)
consumer="$source_dir/tests/packaging/consumer"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

fail() {
  echo "check-install: $*" >&2
  exit 1
}
step() { echo "check-install: $*"; }

step "installing $build into a temporary prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }

# An empty folder in the install is one that a rule meant to fill and did not (lintian flags it too).
empty=$(cd "$prefix" && find . -mindepth 1 -type d -empty | sort | xargs)
[ -z "$empty" ] || fail "the install holds empty folders: $empty"

step "checking that the bindings and examples installed are the tree's sources and no more"
bash "$source_dir/scripts/check-shipped-sources.sh" "$prefix/share/NYQLib"
# The check itself catches what a Free Pascal run leaves beside the unit.
cp -r "$prefix/share/NYQLib" "$work/tainted-share"
touch "$work/tainted-share/bindings/pascal/NYQLib.o" "$work/tainted-share/bindings/pascal/nyqlib.ppu"
if bash "$source_dir/scripts/check-shipped-sources.sh" "$work/tainted-share" >"$work/tainted.log" 2>&1 ||
  ! grep -q "bindings/pascal/NYQLib.o" "$work/tainted.log"; then
  cat "$work/tainted.log"
  fail "check-shipped-sources.sh passed a share/NYQLib holding Free Pascal's objects"
fi

shared=$(find "$prefix" -name libNYQLib.so -print -quit)
[ -n "$shared" ] || fail "no libNYQLib.so installed"
libdir=$(dirname "$shared")
version=$(sed -n 's/^project(NYQLib VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
major=${version%%.*}
minor=$(echo "$version" | cut -d. -f2)
[ -f "$prefix/include/NYQLib.h" ] || fail "no include/NYQLib.h"
[ -f "$prefix/share/man/man3/NYQLib.3" ] || fail "no share/man/man3/NYQLib.3"
[ "$(readlink "$libdir/libNYQLib.so")" = "libNYQLib.so.$major" ] || fail "libNYQLib.so does not link to libNYQLib.so.$major"
[ "$(readlink "$libdir/libNYQLib.so.$major")" = "libNYQLib.so.$version" ] ||
  fail "libNYQLib.so.$major does not link to libNYQLib.so.$version"
soname=$(readelf -d "$libdir/libNYQLib.so.$version" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libNYQLib.so.$major" ] || fail "SONAME is '$soname', not libNYQLib.so.$major"
for file in libNYQLib.a cmake/NYQLib/NYQLibConfig.cmake cmake/NYQLib/NYQLibConfigVersion.cmake pkgconfig/nyqlib.pc; do
  [ -f "$libdir/$file" ] || fail "no $file in $libdir"
done
# Each target of the package names each of its include directories once.
repeated=$(sed -n 's/.*INTERFACE_INCLUDE_DIRECTORIES "\(.*\)"/\1/p' "$libdir/cmake/NYQLib/NYQLibTargets.cmake" |
  while read -r directories; do tr ";" "\n" <<<"$directories" | sort | uniq -d; done | sort -u | xargs)
[ -z "$repeated" ] || fail "NYQLibTargets.cmake names an include directory twice: $repeated"
for tool in nyqctl nyq-mkfirmware nyq-sim; do
  if [ -x "$build/tools/$tool" ] && [ ! -x "$prefix/bin/$tool" ]; then
    fail "the build made $tool but it was not installed"
  fi
  if [ -x "$build/tools/$tool" ]; then
    for file in "share/man/man1/$tool.1" "share/bash-completion/completions/$tool"; do
      [ -f "$prefix/$file" ] || fail "the build made $tool but installed no $file"
    done
  fi
done
# The installed tools use the installed library, found from their own place, and nothing of the build.
for tool in nyqctl nyq-sim; do
  [ -x "$prefix/bin/$tool" ] || continue
  runpath=$(readelf -d "$prefix/bin/$tool" | grep -E 'R(UN)?PATH' || true)
  if [[ $runpath == *"$build"* ]]; then
    fail "the installed $tool keeps a RUNPATH into the build tree: $runpath"
  fi
  found=$(env -u LD_LIBRARY_PATH ldd "$prefix/bin/$tool" | awk '$1 == "libNYQLib.so.0" { print $3 }')
  if [ -z "$found" ] || [ "$(realpath "$found")" != "$(realpath "$libdir/libNYQLib.so.0")" ]; then
    fail "the installed $tool finds libNYQLib.so.0 at '$found', not in $libdir"
  fi
done
if [ -x "$prefix/bin/nyqctl" ] && [ -x "$prefix/bin/nyq-mkfirmware" ]; then
  step "the installed nyqctl checks a firmware file through the installed library"
  env -u LD_LIBRARY_PATH "$prefix/bin/nyq-mkfirmware" hex "$work/check.hex" --records 3 >/dev/null
  env -u LD_LIBRARY_PATH "$prefix/bin/nyqctl" firmware --check "$work/check.hex" >"$work/check.log" 2>&1 ||
    { cat "$work/check.log"; fail "the installed nyqctl does not check a firmware file"; }
fi

# Once in a project with C and C++, once in a C-only project, whose link of the static library has
# no C++ driver to bring the C++ runtime.
for languages in "C;CXX" C; do
  step "a host through find_package(NYQLib $major.$minor CONFIG) in a project of $languages"
  tree="$work/cmake-${languages/;/-}"
  cmake -S "$consumer" -B "$tree" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DNYQ_CONSUMER_LANGUAGES="$languages" >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "the consumer does not configure"; }
  cmake --build "$tree" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "the consumer does not build"; }
  "$tree/consumer"
  "$tree/consumer_static"
done
# The package takes no part of a later minor version, which may have another interface.
next_minor="$major.$((minor + 1))"
if cmake -S "$consumer" -B "$work/cmake-next" -DCMAKE_PREFIX_PATH="$prefix" -DNYQ_REQUESTED_VERSION="$next_minor" \
  >"$work/configure-next.log" 2>&1; then
  fail "find_package(NYQLib $next_minor) accepted version $version"
fi

step "a host through pkg-config"
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs nyqlib)
[ "$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --modversion nyqlib)" = "$version" ] ||
  fail "nyqlib.pc does not give version $version"
# shellcheck disable=SC2086 # the flags are words
"${CC:-cc}" -std=c99 -Wall -Werror -o "$work/pkg-consumer" "$consumer/consumer.c" $flags
LD_LIBRARY_PATH="$libdir" "$work/pkg-consumer"
step "the Python binding of the install finds the library of its prefix"
python_sources="$prefix/share/NYQLib/bindings/python/src"
found=$(cd "$work" && env -u NYQLIB_LIBRARY -u LD_LIBRARY_PATH PYTHONPATH="$python_sources" python3 -c \
  'import nyqlib, nyqlib._library as l; print(l._default_path(), nyqlib.version())') ||
  fail "the installed Python binding does not load the library beside it"
[ "$found" = "$libdir/libNYQLib.so.0 ($major, $minor)" ] || fail "the installed Python binding loaded $found"

step "a static host through pkg-config --static"
static_flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --static --cflags --libs nyqlib)
# shellcheck disable=SC2086 # the flags are words
"${CC:-cc}" -std=c99 -Wall -Werror -static -o "$work/pkg-consumer-static" "$consumer/consumer.c" $static_flags ||
  fail "a C host does not link with the static library through pkg-config --static"
"$work/pkg-consumer-static"

step "the release tarball"
cpack --config "$build/CPackConfig.cmake" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
tarball=$(find "$work/packages" -maxdepth 1 -name "NYQLib-$version-*.tar.gz" ! -name "*-symbols.tar.gz" -print -quit)
[ -n "$tarball" ] || fail "cpack made no NYQLib-$version-*.tar.gz"
tar tzf "$tarball" >"$work/tarball.list"
for entry in include/NYQLib.h "libNYQLib.so.$version" libNYQLib.a nyqlib.pc NYQLibConfig.cmake README.md; do
  grep -q "/$entry\$" "$work/tarball.list" || fail "$(basename "$tarball") holds no $entry"
done
step "$(basename "$tarball") holds $(wc -l <"$work/tarball.list") entries"
step "the release library stripped, its debug information in the symbols tarball"
cpack --config "$build/CPackSymbolsConfig.cmake" -B "$work/packages" >"$work/cpack-symbols.log" 2>&1 ||
  { cat "$work/cpack-symbols.log"; fail "cpack of the symbols tarball failed"; }
symbols="${tarball%.tar.gz}-symbols.tar.gz"
[ -f "$symbols" ] || fail "cpack made no $(basename "$symbols")"
mkdir "$work/unpacked" && tar xzf "$tarball" -C "$work/unpacked" && tar xzf "$symbols" -C "$work/unpacked"
released=$(find "$work/unpacked" -name "libNYQLib.so.$version" -type f -print -quit)
debug_file=$(find "$work/unpacked" -name "libNYQLib.so.$version.debug" -print -quit)
[ -n "$debug_file" ] || fail "$(basename "$symbols") holds no libNYQLib.so.$version.debug"
python3 "$source_dir/scripts/check-split-debug.py" objcopy objdump "$released" "$debug_file" ||
  fail "the released library is not split from its debug information"
step "the library as a subproject of another"
cmake -S "$source_dir/tests/packaging/subproject" -B "$work/subproject" -DNYQ_SOURCE_DIR="$source_dir" \
  -DGTest_DIR=/nonexistent -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/subproject.log" 2>&1 ||
  { cat "$work/subproject.log"; fail "a project with NYQLib as a subdirectory does not configure"; }
step "passed"
