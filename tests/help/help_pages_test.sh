#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The man page and the bash completion of a tool against the tool's own --help: every command (found by
# walking the "Subcommands:" of each help) has its section in the page, every option of its help appears
# there, the page renders without a warning, and the completion offers each command's subcommands and
# options, skips the values of options, completes file names where a file is named and, after a "--" of
# a command that runs one, that command, whose usage line and synopsis show the "-- COMMAND".
#
#   tests/help/help_pages_test.sh TOOL NAME MAN_PAGE COMPLETION
set -euo pipefail
tool=$(realpath "$1") name=$2 page=$(realpath "$3") completion=$(realpath "$4")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The commands, one path a line ("" for the tool itself), from the helps.
commands() {
  local path=$1
  echo "$path"
  # shellcheck disable=SC2086 # the path is words
  "$tool" $path --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [^ ]/ { print $1; next } on && !/^   / { on = 0 }' |
    while read -r sub; do commands "${path:+$path }$sub"; done
}
# The options of one command's help.
options_of() {
  # shellcheck disable=SC2086
  "$tool" $1 --help | grep -oE '^  (-[A-Za-z0-9],)?--[a-z0-9][a-z0-9-]*' | sed 's/^ *//' | tr ',' '\n'
}
subcommands_of() {
  # shellcheck disable=SC2086
  "$tool" $1 --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [^ ]/ { print $1; next } on && !/^   / { on = 0 }'
}
commands "" >"$work/commands"
[ "$(wc -l <"$work/commands")" -gt 1 ] || fail "$name --help lists no commands"

# The man page.
LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>"$work/groff.log" || true
[ -s "$work/groff.log" ] && fail "$page renders with warnings: $(cat "$work/groff.log")"
LC_ALL=C.UTF-8 MANWIDTH=250 man -l "$page" 2>/dev/null | col -b >"$work/page.txt"
awk '/^SYNOPSIS/ { on = 1; next } on && /^[A-Z]/ { exit } on { sub(/^ +/, ""); print }' "$work/page.txt" >"$work/synopsis.txt"
while read -r path; do
  [ -z "$path" ] || grep -qE "^ +$name $path( |$)" "$work/page.txt" || fail "$page has no section for '$name $path'"
  for option in $(options_of "$path"); do
    grep -qF -- "$option" "$work/page.txt" || fail "$page lacks $option of '$name $path'"
  done
done <"$work/commands"

# The completion, as bash-completion runs it: COMPREPLY for the words of a command line.
complete_line() {
  bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    "$(complete -p "$1" | sed "s/.*-F \([^ ]*\) .*/\1/")" "$1" "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort -u
}
while read -r path; do
  read -ra words <<<"$name $path"
  expected=$(subcommands_of "$path" | sort -u)
  if [ -n "$expected" ]; then
    got=$(complete_line "${words[@]}" "")
    [ "$got" = "$expected" ] || fail "'$name $path <TAB>' offers '${got//$'\n'/ }', not '${expected//$'\n'/ }'"
  fi
  got=$(complete_line "${words[@]}" "--")
  for option in $(options_of "$path" | grep -- '^--'); do
    grep -qx -- "$option" <<<"$got" || fail "'$name $path --<TAB>' does not offer $option"
  done
done <"$work/commands"

# Values of options are skipped; a file is completed where one is named; a command after "--".
mkdir "$work/files" && touch "$work/files/reader.cfg"
first=$(sed -n 2p "$work/commands")
valued=$(options_of "" | grep -- '^--' | while read -r option; do
  "$tool" --help | grep -qE "^  $option [A-Z]+" && echo "$option" && break
done || true)
if [ -n "$valued" ]; then
  got=$(complete_line "$name" "$valued" "x" "${first:0:2}")
  grep -qx -- "$first" <<<"$got" || fail "'$name $valued x ${first:0:2}<TAB>' does not offer $first"
fi
# An option whose value may be a path (nyqctl --port /dev/ttyUSB0) completes file names.
for option in $(options_of "" | grep -- '^--'); do
  if "$tool" --help | grep -E "^  $option [A-Z]" | grep -qE '\b(PATH|path)\b'; then
    got=$(cd "$work/files" && complete_line "$name" "$option" "rea")
    [ "$got" = reader.cfg ] || fail "'$name $option rea<TAB>' offers '$got', not reader.cfg"
  fi
done
while read -r path; do
  # shellcheck disable=SC2086
  if "$tool" $path --help | grep -qE '^  FILE '; then
    # shellcheck disable=SC2086
    got=$(cd "$work/files" && complete_line "$name" $path "rea")
    [ "$got" = reader.cfg ] || fail "'$name $path rea<TAB>' offers '$got', not reader.cfg"
  fi
  # A command that runs a COMMAND says on its usage line, and so in the page's synopsis, where it goes.
  # shellcheck disable=SC2086
  usage=$("$tool" $path --help | sed -n 's/^Usage: [^ ]*//p')
  # shellcheck disable=SC2086
  if [ -z "$(subcommands_of "$path")" ] && "$tool" $path --help | grep -qw 'COMMAND'; then
    [[ $usage == *" -- COMMAND"* ]] || fail "'$name $path --help' names COMMAND but its usage line is '$usage'"
    grep -qF -- "$name$usage" "$work/synopsis.txt" || fail "the synopsis of $page lacks '$name$usage'"
  fi
  # shellcheck disable=SC2086
  if "$tool" $path --help | grep -q -- '-- COMMAND'; then
    # shellcheck disable=SC2086
    got=$(complete_line "$name" $path -- "ech")
    grep -qx echo <<<"$got" || fail "'$name $path -- ech<TAB>' does not offer echo"
    # shellcheck disable=SC2086
    got=$(complete_line "$name" $path -- echo "--")
    [ -z "$(grep -x -- '--help' <<<"$got" || true)" ] || fail "'$name $path -- echo --<TAB>' offers $name's options"
  fi
done <"$work/commands"

[ "$failures" -eq 0 ] && echo "$name: the man page and the completion cover $(wc -l <"$work/commands") commands of its --help"
exit "$failures"
