#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages of the source tree (debian/) as a distribution would, checks them with
# lintian, installs them, and takes the installed packages as a host does: a C host built through
# pkg-config and one through find_package, both run; nyqlib imported by the system's python3; the
# installed tools on the installed library (nyqctl's package asks for its very version), and nyqctl's
# demo against its reader emulator; the man pages and the completions in place. The
# packages are removed again at the end, also after a failure.
#
#   scripts/check-debian-packages.sh WORK_DIR      (NYQ_JOBS=N: build with N jobs)
#
# WORK_DIR receives a copy of the tree (dpkg-buildpackage writes beside the tree it builds), the
# packages and the logs. Installing needs root (or sudo).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$1
jobs=${NYQ_JOBS:-$(nproc)}
packages=(libnyqlib0 libnyqlib-dev nyqctl python3-nyqlib)
fail() {
  echo "check-debian-packages: $*" >&2
  exit 1
}
step() { echo "check-debian-packages: $*"; }
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

rm -rf "$work" && mkdir -p "$work/src"
# The tree as git has it (with files not yet committed), without build trees.
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf -) | tar -x -C "$work/src"

step "dpkg-buildpackage -us -uc -b"
(cd "$work/src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
  { tail -60 "$work/build.log"; fail "the packages do not build (log: $work/build.log)"; }
version=$(cd "$work/src" && dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
debs=()
for package in "${packages[@]}"; do
  deb=$(find "$work" -maxdepth 1 -name "${package}_${version}_*.deb" -print -quit)
  [ -n "$deb" ] || fail "no package $package $version was built"
  debs+=("$deb")
done

step "nyqctl depends on libnyqlib0 of its own version"
# The tools use the library's private node, which may change with any version.
nyqctl_depends=$(dpkg-deb -f "$(find "$work" -maxdepth 1 -name "nyqctl_${version}_*.deb" -print -quit)" Depends)
[[ ", $nyqctl_depends," == *", libnyqlib0 (= $version),"* ]] ||
  fail "nyqctl depends on '$nyqctl_depends', not on libnyqlib0 (= $version)"

step "lintian"
lintian --fail-on error "$work/nyqlib_${version}_${arch}.changes" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian reports errors"; }
sed 's/^/  /' "$work/lintian.log"

step "installing ${packages[*]}"
remove() {
  "${as_root[@]}" dpkg --purge "${packages[@]}" >"$work/remove.log" 2>&1 || cat "$work/remove.log" >&2
}
# Another dpkg may hold its lock for a while (apt on the same machine): wait for it.
for attempt in $(seq 1 60); do
  if "${as_root[@]}" dpkg -i "${debs[@]}" >"$work/install.log" 2>&1; then
    break
  fi
  if ! grep -q "lock" "$work/install.log" || [ "$attempt" -eq 60 ]; then
    cat "$work/install.log"
    remove
    fail "dpkg -i failed"
  fi
  sleep 2
done
trap remove EXIT

step "a C host through pkg-config"
consumer="$source_dir/tests/packaging/consumer"
# shellcheck disable=SC2046 # the flags are words
cc -std=c99 -Wall -Werror -o "$work/pkg-consumer" "$consumer/consumer.c" $(pkg-config --cflags --libs nyqlib)
(cd / && env -u LD_LIBRARY_PATH "$work/pkg-consumer") || fail "the pkg-config host does not run"

step "a C host through find_package"
if ! cmake -S "$consumer" -B "$work/cmake-consumer" -DCMAKE_BUILD_TYPE=Release >"$work/consumer.log" 2>&1 ||
  ! cmake --build "$work/cmake-consumer" >>"$work/consumer.log" 2>&1; then
  cat "$work/consumer.log"
  fail "the find_package host does not build"
fi
grep -q "NYQLib_DIR:PATH=/usr/lib/" "$work/cmake-consumer/CMakeCache.txt" || fail "find_package did not take the installed package"
(cd / && "$work/cmake-consumer/consumer" && "$work/cmake-consumer/consumer_static") || fail "the find_package host does not run"

step "import nyqlib in the system's python3"
found=$(cd / && env -u PYTHONPATH -u NYQLIB_LIBRARY /usr/bin/python3 -c \
  'import nyqlib; print(nyqlib.__file__, nyqlib.version())') || fail "python3 cannot import nyqlib"
major=$(sed -n 's/^#define NYQ_VERSION_MAJOR \([0-9]*\)/\1/p' /usr/include/NYQLib.h)
minor=$(sed -n 's/^#define NYQ_VERSION_MINOR \([0-9]*\)/\1/p' /usr/include/NYQLib.h)
[ "$found" = "/usr/lib/python3/dist-packages/nyqlib/__init__.py ($major, $minor)" ] || fail "python3 imported $found"

step "the installed tools use the installed library"
installed_library=$(dpkg -L libnyqlib0 | grep '/libNYQLib\.so\.0$')
for tool in nyqctl nyq-sim; do
  found=$(cd / && env -u LD_LIBRARY_PATH ldd "/usr/bin/$tool" | awk '$1 == "libNYQLib.so.0" { print $3 }')
  if [ -z "$found" ] || [ "$(realpath "$found")" != "$(realpath "$installed_library")" ]; then
    fail "/usr/bin/$tool finds libNYQLib.so.0 at '$found', not at $installed_library"
  fi
  runpath=$(readelf -d "/usr/bin/$tool" | grep -E 'R(UN)?PATH' || true)
  if [ -n "$runpath" ]; then
    fail "/usr/bin/$tool has a RUNPATH: $runpath"
  fi
done

step "nyqctl --sim demo"
(cd / && /usr/bin/nyqctl --sim demo) >"$work/demo.log" 2>&1 || { cat "$work/demo.log"; fail "the installed nyqctl's demo failed"; }

step "man pages and completions"
for page in nyqctl nyq-sim nyq-mkfirmware NYQLib.3; do
  man -w "$page" >/dev/null 2>&1 || fail "no man page $page installed"
done
for tool in nyqctl nyq-sim nyq-mkfirmware; do
  completion=/usr/share/bash-completion/completions/$tool
  [ -f "$completion" ] || fail "no bash completion of $tool installed"
  offered=$(bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"
    COMP_WORDS=("$2" ""); COMP_CWORD=1; COMP_LINE="$2 "; COMP_POINT=${#COMP_LINE}
    "$(complete -p "$2" | sed "s/.*-F \([^ ]*\) .*/\1/")" "$2" "" "$2"; echo "${COMPREPLY[*]}"' _ "$completion" "$tool")
  [ -n "$offered" ] || fail "the installed completion of $tool offers no command"
done
step "passed"
