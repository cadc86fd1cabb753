#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# When `cmake --install` renews the dynamic loader's cache (cmake/RenewLoaderCache.cmake): only for an
# install by root, without DESTDIR, into a folder that the loader's configuration names. ldconfig and id
# are stand-ins on PATH that report what a system would, and record each renewal.
#
#   tests/packaging/loader_cache_test.sh SOURCE_DIR
set -euo pipefail
script="$1/cmake/RenewLoaderCache.cmake"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/system/lib" "$work/other/lib"

cat >"$work/bin/ldconfig" <<STANDIN
#!/bin/sh
if [ "\$1" = -v ]; then
  echo "$work/system/lib: (from /etc/ld.so.conf.d/libc.conf:2)"
  echo "	libc.so.6 -> libc.so.6"
  echo "/lib/x86_64-linux-gnu: (from <builtin>:0)"
else
  echo renewed >>"$work/renewals"
fi
STANDIN
cat >"$work/bin/id" <<'STANDIN'
#!/bin/sh
echo "${NYQ_TEST_UID:-0}"
STANDIN
chmod +x "$work/bin/ldconfig" "$work/bin/id"

failures=0
# prefix, libdir, uid, DESTDIR, whether the cache is renewed
while read -r prefix libdir uid destdir expected; do
  rm -f "$work/renewals"
  [ "$destdir" = - ] && destdir=""
  PATH="$work/bin:$PATH" NYQ_TEST_UID=$uid DESTDIR=$destdir cmake -DCMAKE_INSTALL_PREFIX="$work/$prefix" \
    -DNYQ_INSTALL_LIBDIR="${libdir//@/$work}" -P "$script" >/dev/null
  renewed=no
  [ -f "$work/renewals" ] && renewed=yes
  if [ "$renewed" != "$expected" ]; then
    echo "prefix $prefix, libdir $libdir, uid $uid, DESTDIR '$destdir': renewed $renewed, expected $expected" >&2
    failures=$((failures + 1))
  fi
done <<'CASES'
system lib 0 - yes
system @/system/lib 0 - yes
system/../system lib 0 - yes
system lib 1000 - no
system lib 0 /tmp/stage no
other lib 0 - no
system lib64 0 - no
CASES
[ "$failures" -eq 0 ] && echo "loader cache: every case as expected"
exit "$failures"
