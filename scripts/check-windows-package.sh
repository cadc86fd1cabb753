#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Windows release zip with CPack from a 32-bit MinGW build (configured with
# -DNYQ_PACKAGE_WIN64_BUILD naming the 64-bit one) and checks what it holds: per architecture the DLL,
# its import libraries for MSVC (NYQLib.lib) and MinGW (libNYQLib.dll.a), the static library, the .def,
# the header, the CMake package, the docs, the bindings and the examples, and nyqctl.exe and
# nyq-mkfirmware.exe where the build makes them; that the bindings and examples are the tree's sources
# and nothing else (scripts/check-shipped-sources.sh); and that each DLL's version resource names its
# company, copyright and version. The unpacked tree then serves a MinGW consumer through its CMake
# package (tests/packaging/consumer, linked with the DLL and with the static library), found through
# CMAKE_PREFIX_PATH and through NYQLib_DIR. Each DLL of the zip is stripped, and the symbols zip made beside
# it (CPackSymbolsConfig.cmake) holds its debug information, linked to it by .gnu_debuglink.
#
#   scripts/check-windows-package.sh WIN32_BUILD_DIR [WIN64_BUILD_DIR]
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 WIN32_BUILD_DIR [WIN64_BUILD_DIR]" >&2
  exit 64
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
builds=("$(cd "$1" && pwd)")
arches=(x86)
if [ $# -eq 2 ]; then
  builds+=("$(cd "$2" && pwd)")
  arches+=(x64)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check-windows-package: $*" >&2
  exit 1
}
version=$(sed -n 's/^project(NYQLib VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

cpack --config "${builds[0]}/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
zip="$work/NYQLib-$version-win.zip"
[ -f "$zip" ] || fail "cpack made no $(basename "$zip")"
(cd "$work" && cmake -E tar tf "$zip") >"$work/zip.list"
cpack --config "${builds[0]}/CPackSymbolsConfig.cmake" -B "$work" >"$work/cpack-symbols.log" 2>&1 ||
  { cat "$work/cpack-symbols.log"; fail "cpack of the symbols zip failed"; }
symbols_zip="$work/NYQLib-$version-win-symbols.zip"
[ -f "$symbols_zip" ] || fail "cpack made no $(basename "$symbols_zip")"

for i in "${!arches[@]}"; do
  arch=${arches[$i]}
  build=${builds[$i]}
  expected=(bin/NYQLib.dll lib/NYQLib.lib lib/libNYQLib.dll.a lib/libNYQLib.a lib/NYQLib.def include/NYQLib.h
    lib/cmake/NYQLib/NYQLibConfig.cmake share/doc/NYQLib/README.md share/NYQLib/bindings/dotnet/NYQLib.cs
    share/NYQLib/bindings/vb6/NYQLib.bas share/NYQLib/bindings/pascal/NYQLib.pas share/NYQLib/examples/c/nyq_example.c)
  for tool in nyqctl nyq-mkfirmware; do
    [ ! -f "$build/tools/$tool.exe" ] || expected+=("bin/$tool.exe")
  done
  for entry in "${expected[@]}"; do
    grep -qx "NYQLib-$version-win/$arch/$entry" "$work/zip.list" || fail "the zip holds no $arch/$entry"
  done
  case "$arch" in
    x86) triple=i686 ;;
    x64) triple=x86_64 ;;
  esac
  [ -d "$work/unpacked" ] ||
    (mkdir "$work/unpacked" && cd "$work/unpacked" && cmake -E tar xf "$zip" && cmake -E tar xf "$symbols_zip")
  # Only the tree's sources, whatever a Free Pascal or Python run left beside them.
  bash "$source_dir/scripts/check-shipped-sources.sh" "$work/unpacked/NYQLib-$version-win/$arch/share/NYQLib" ||
    fail "the zip's $arch/share/NYQLib holds what the build neither made nor lists"
  # The two ways docs/windows.md gives: CMAKE_PREFIX_PATH with the project's toolchain file, NYQLib_DIR
  # with any toolchain.
  tree="$work/unpacked/NYQLib-$version-win/$arch"
  for way in "CMAKE_PREFIX_PATH=$tree" "NYQLib_DIR=$tree/lib/cmake/NYQLib"; do
    consumer_build="$work/consumer-$arch-${way%%=*}"
    if ! cmake -S "$source_dir/tests/packaging/consumer" -B "$consumer_build" \
      -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-mingw-$triple.cmake" -D"$way" \
      >"$consumer_build.log" 2>&1 || ! cmake --build "$consumer_build" >>"$consumer_build.log" 2>&1; then
      cat "$consumer_build.log"
      fail "a MinGW host does not build against the zip's $arch/ through find_package with ${way%%=*}"
    fi
    grep -qxE "NYQLib_DIR:[A-Z]+=$tree/lib/cmake/NYQLib" "$consumer_build/CMakeCache.txt" ||
      fail "find_package with ${way%%=*} took $(grep '^NYQLib_DIR:' "$consumer_build/CMakeCache.txt")"
  done
  # The zip's DLL is stripped; the symbols zip holds its debug information.
  debug_file="$work/unpacked/NYQLib-$version-win-symbols/$arch/bin/NYQLib.dll.debug"
  [ -f "$debug_file" ] || fail "the symbols zip holds no $arch/bin/NYQLib.dll.debug"
  python3 "$source_dir/scripts/check-split-debug.py" "$triple-w64-mingw32-objcopy" "$triple-w64-mingw32-objdump" \
    "$tree/bin/NYQLib.dll" "$debug_file" || fail "the zip's $arch DLL is not split from its debug information"
  grep -q "/$arch/bin/NYQLib.dll.debug$" "$work/zip.list" && fail "the zip holds the debug information of $arch/bin/NYQLib.dll"
  # So are the tools.
  for tool in nyqctl.exe nyq-mkfirmware.exe; do
    debug_file="$work/unpacked/NYQLib-$version-win-symbols/$arch/bin/$tool.debug"
    [ -f "$debug_file" ] || fail "the symbols zip holds no $arch/bin/$tool.debug"
    python3 "$source_dir/scripts/check-split-debug.py" "$triple-w64-mingw32-objcopy" "$triple-w64-mingw32-objdump" \
      "$tree/bin/$tool" "$debug_file" || fail "the zip's $arch $tool is not split from its debug information"
  done
  dll="$build/src/NYQLib.dll"
  strings -el "$dll" >"$work/resource-$arch.txt"
  for field in CompanyName LegalCopyright FileVersion ProductVersion "$version.0"; do
    grep -qx "$field" "$work/resource-$arch.txt" || fail "the version resource of $dll lacks '$field'"
  done
done
echo "check-windows-package: $(basename "$zip") holds $(wc -l <"$work/zip.list") entries for ${arches[*]}"
