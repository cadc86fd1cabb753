#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# NYQLib(3) against the header: it renders without a warning and its synopsis declares every function
# that the header declares, with the same parameter names.
#
#   tests/help/library_page_test.sh HEADER PAGE
set -euo pipefail
header=$1 page=$2
failures=0
warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1 || true)
[ -z "$warnings" ] || { echo "FAIL: $page renders with warnings: $warnings" >&2; failures=$((failures + 1)); }
synopsis=$(LC_ALL=C.UTF-8 MANWIDTH=250 man -l "$page" 2>/dev/null | col -b | sed -n '/^SYNOPSIS/,/^DESCRIPTION/p' | tr -s '[:space:]' ' ')
# Each declaration of the header on one line, without the export macros: "int NYQClose(NYQHandle reader);".
declarations=$(grep -v '^#' "$header" | tr '\n' ' ' | grep -oE 'NYQ_PUBLIC [^;]*;' | sed -e 's/NYQ_PUBLIC //' -e 's/NYQ_API //' \
  -e 's/\* */ */g' -e 's/  */ /g' -e 's/( /(/g')
while read -r declaration; do
  name=$(grep -oE 'NYQ[A-Za-z0-9]+\(' <<<"$declaration")
  grep -qF -- "$declaration" <<<"$synopsis" ||
    { echo "FAIL: $page does not declare '$declaration' (${name%(})" >&2; failures=$((failures + 1)); }
done <<<"$declarations"
[ "$failures" -eq 0 ] && echo "NYQLib(3) declares what the header declares"
exit "$failures"
