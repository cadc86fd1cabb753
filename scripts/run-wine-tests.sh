#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the two Windows test programs of one cross build under Wine: nyq_wine_tests, which loads
# NYQLib.dll like a host, and nyq_win32_platform_checks, which checks the Win32 backend beneath it; then
# the build's nyqctl.exe and nyq-mkfirmware.exe against nyqctl's built-in reader emulator and simulated
# keyboard controller, and nyqctl.exe's PS/2 commands through the stand-in TVicHW32.dll beside it.
# Both run against COM3, mapped to a pseudo-terminal whose far end answers every byte (nyq_pty_peer,
# tests/wine_peer/pty_peer.cpp); a pty has no modem lines, so those passes run under nyq_modem_lines,
# which supplies them, once with CTS on and once with CTS off. The library's reader commands then run
# against COM4 under `nyq-sim run --com 4`, the virtual reader a host's own tests use: its reader
# emulator answers there and drives CTS itself (ready, and once not ready), and the firmware image it
# receives is compared with the file that was sent.
# Then every host program that BUILD_DIR/wine-hosts.txt lists (the C example built for the MSVC ABI)
# runs as "PROGRAM COM4 FIRMWARE" under `nyq-sim run --com 4`, with CTS on.
#
#   scripts/run-wine-tests.sh BUILD_DIR [--peer PATH] [--sim PATH --mkfirmware PATH]
#                             [--modem-lines PATH] [--timeout SECONDS]
#
# BUILD_DIR is a MinGW build (32- or 64-bit, told from the test program itself). --peer is the Linux
# build's nyq_pty_peer (the g++ build's ctest passes it); without it, as without --modem-lines, the checks
# on COM3 and COM4 do not run; without --sim (nyq-sim) and --mkfirmware
# (nyq-mkfirmware) the checks on COM4 do not run; without --modem-lines (or when the kernel offers no
# seccomp user notification) only the checks without a port run. The script says what it left out.
# --timeout bounds each step (making the Wine prefix, each pass), 120 s by default.
# The Wine prefix is made once under BUILD_DIR/wine-run. Everything Wine prints goes to files there
# (Wine's helper processes keep the descriptors they inherit, so a pipe to them would never close);
# the script shows them after each pass.
# Then the PS/2 line (nyq_wine_ps2_checks, tests/windows/ps2_checks.cpp), through the library's own
# run-time loading of TVicHW32.dll: with the project's stand-in beside the program the four commands
# run against the simulated keyboard controller, and a close during a command waits for it; without
# it, and with it only in the current directory, NYQOpenPS2 gives null and the RS232 exports still
# work; the beside and current-directory passes once more with the loading by absolute path that a
# Windows without the library search flags gets.
# Wine plays the oldest Windows the DLLs support: Windows XP (32-bit), Windows XP x64 (64-bit).
# Exit status: 0 when every check passed, 1 otherwise, 77 when this machine cannot run the build.
set -euo pipefail

usage() {
  echo "usage: $0 BUILD_DIR [--peer PATH] [--sim PATH --mkfirmware PATH] [--modem-lines PATH]" \
    "[--timeout SECONDS]" >&2
  exit 64
}

[ $# -ge 1 ] || usage
build=$(cd "$1" && pwd)
shift
peer=""
nyq_sim=""
mkfirmware=""
modem_lines=""
run_timeout=120
while [ $# -gt 0 ]; do
  case "$1" in
    --peer) peer=$2; shift 2 ;;
    --sim) nyq_sim=$2; shift 2 ;;
    --mkfirmware) mkfirmware=$2; shift 2 ;;
    --modem-lines) modem_lines=$2; shift 2 ;;
    --timeout) run_timeout=$2; shift 2 ;;
    *) usage ;;
  esac
done
source_dir=$(cd "$(dirname "$0")/.." && pwd)

exe="$build/tests/windows/nyq_wine_tests.exe"
platform_exe="$build/tests/windows/nyq_win32_platform_checks.exe"
dll="$build/src/NYQLib.dll"
for file in "$exe" "$platform_exe" "$dll"; do
  if [ ! -f "$file" ]; then
    echo "missing $file: build the Windows tree first" >&2
    exit 1
  fi
done

# The bitness of the build, from the machine field of the test program's PE header.
read_le() { od -An -t u"$2" -j "$1" -N "$2" "$exe" | tr -d ' '; }
case "$(read_le $(($(read_le 60 4) + 4)) 2)" in
  332) bits=32 ;;    # 14Ch, x86
  34404) bits=64 ;;  # 8664h, x86-64
  *) echo "$exe is no Windows program that this script knows" >&2; exit 1 ;;
esac

if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  echo "SKIPPED: wine is not installed" >&2
  exit 77
fi
if [ "$bits" = 32 ] && [ -e /usr/lib/wine/wine64 ] && [ ! -e /usr/lib/wine/wine ]; then
  echo "SKIPPED: the 32-bit build needs wine32 (Debian: wine32:i386)" >&2
  exit 77
fi
if [ "$bits" = 64 ] && [ -d /usr/lib/wine ] && [ ! -e /usr/lib/wine/wine64 ]; then
  echo "SKIPPED: the 64-bit build needs wine64" >&2
  exit 77
fi

run="$build/wine-run"
mkdir -p "$run"
rm -f "$run"/*.out "$run"/*.err "$run"/lines-*.trace "$run"/firmware-*.bin
export WINEPREFIX="$run/prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="

peer_pids=()
# shellcheck disable=SC2317 # run by the trap below
cleanup() {
  for pid in "${peer_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  wineserver -k >/dev/null 2>&1 </dev/null || true
}
trap cleanup EXIT

# One wineserver for the whole script, started here so that it is no child of the supervised runs;
# it ends by itself 30 s after its last client, should this script be killed before its clean-up.
mkdir -p "$WINEPREFIX"
# A server of this private prefix left by an earlier run that was killed would refuse a second one.
wineserver -k >/dev/null 2>&1 </dev/null || true
wineserver -p30 >"$run/wineserver.out" 2>&1 </dev/null
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix $WINEPREFIX (once)"
  if ! timeout --kill-after=10 "$run_timeout" wineboot -i >"$run/wineboot.out" 2>&1 </dev/null; then
    echo "wineboot could not make the prefix:" >&2
    tail -20 "$run/wineboot.out" >&2
    rm -rf "$WINEPREFIX"
    exit 1
  fi
fi

# Wine plays the oldest Windows the DLLs support (docs/windows.md): Windows XP for the 32-bit build,
# Windows XP x64 for the 64-bit one, and every pass below runs on it.
if [ "$bits" = 32 ]; then
  windows_version=winxp
  windows_number=5.1
else
  windows_version=winxp64
  windows_number=5.2
fi
timeout --kill-after=10 "$run_timeout" wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ \
  /d "$windows_version" /f >"$run/windows-version.out" 2>&1 </dev/null || true
timeout --kill-after=10 "$run_timeout" wine cmd /c ver >>"$run/windows-version.out" 2>&1 </dev/null || true
if ! grep -q "Windows $windows_number\." "$run/windows-version.out"; then
  echo "Wine does not play Windows $windows_number ($windows_version):" >&2
  cat "$run/windows-version.out" >&2
  exit 1
fi
echo "Wine plays $(grep -o "Windows $windows_number[0-9.]*" "$run/windows-version.out" | head -1) ($windows_version)"

# A port that has no device behind it, for the check that opening it fails.
missing=""
for n in 9 8 7 6 5 4 10; do
  if [ ! -e "$WINEPREFIX/dosdevices/com$n" ]; then
    missing="COM$n"
    break
  fi
done

# start_far_end N PROGRAM: runs PROGRAM LINK SECONDS as the far end of COMN, the pty's slave linked at
# LINK, for longer than every pass together, and maps COMN to it.
start_far_end() {
  local number=$1
  local program=$2
  local link="$run/com$number-peer"
  rm -f "$link"
  "$program" "$link" $((run_timeout * 5)) >"$run/com$number-peer.out" 2>&1 </dev/null &
  peer_pids+=($!)
  for _ in $(seq 50); do
    [ -L "$link" ] && break
    sleep 0.1
  done
  if [ ! -L "$link" ]; then
    echo "the far end of COM$number did not start:" >&2
    cat "$run/com$number-peer.out" >&2
    exit 1
  fi
  ln -sfn "$link" "$WINEPREFIX/dosdevices/com$number"
}

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
dll_arg=$(windows_path "$dll")

status=0
# Runs one pass of the program; its output goes to NAME.out and NAME.err and is then shown.
pass() {
  local name=$1
  shift
  local result=0
  timeout --kill-after=10 "$run_timeout" "$@" >"$run/$name.out" 2>"$run/$name.err" </dev/null || result=$?
  # Now and then Wine fails to start a program at all ("ShellExecuteEx failed"): the program never ran,
  # so it is started once more; a program that ran and failed is never run again.
  if [ "$result" -ne 0 ] && grep -q 'ShellExecuteEx failed' "$run/$name.err"; then
    echo "--- $name: Wine did not start the program; starting it once more"
    result=0
    timeout --kill-after=10 "$run_timeout" "$@" >"$run/$name.out" 2>"$run/$name.err" </dev/null || result=$?
  fi
  echo "--- $name (exit $result)"
  cat "$run/$name.out"
  if [ "$result" -ne 0 ]; then
    grep -v ':fixme:' "$run/$name.err" | tail -20 || true
    [ "$result" -eq 124 ] && echo "the pass did not end within $run_timeout s"
    status=1
  fi
  return 0
}

missing_option=()
[ -z "$missing" ] || missing_option=(--missing-port "$missing")
# A port whose device is no serial line: one more free COMn, mapped to /dev/null.
for n in 8 7 6 5 10; do
  if [ "COM$n" != "$missing" ] && { [ ! -e "$WINEPREFIX/dosdevices/com$n" ] ||
    [ "$(readlink "$WINEPREFIX/dosdevices/com$n")" = /dev/null ]; }; then
    ln -sfn /dev/null "$WINEPREFIX/dosdevices/com$n"
    missing_option+=(--not-serial-port "COM$n")
    break
  fi
done

# Runs the library as a host sees it, then the Win32 backend beneath it, each under the command in
# `supervisor` (if any); SUFFIX names the passes, the other arguments go to both programs.
supervisor=()
run_programs() {
  local suffix=$1
  shift
  pass "exports-$suffix" "${supervisor[@]}" wine "$exe" "$dll_arg" "${missing_option[@]}" "$@"
  finished "exports-$suffix"
  pass "platform-$suffix" "${supervisor[@]}" wine "$platform_exe" "${missing_option[@]}" "$@"
  finished "platform-$suffix"
}

# A test program that died on the way (a crash under Wine may still end with exit status 0) never
# printed the summary of its checks.
finished() {
  grep -qE '^[0-9]+ passed, 0 failed' "$run/$1.out" || { echo "$1 did not finish its checks"; status=1; }
}

# Whether the modem lines can be supplied here: 77 means the kernel offers no seccomp user notification.
lines_status=77
if [ -n "$modem_lines" ]; then
  lines_status=0
  "$modem_lines" -- true >"$run/modem-lines-probe.out" 2>&1 </dev/null || lines_status=$?
  if [ "$lines_status" -ne 0 ] && [ "$lines_status" -ne 77 ]; then
    echo "$modem_lines does not work (exit $lines_status):" >&2
    cat "$run/modem-lines-probe.out" >&2
    exit 1
  fi
fi

if [ "$lines_status" -eq 0 ] && [ -n "$peer" ]; then
  start_far_end 3 "$peer"
  for cts in on off; do
    supervisor=("$modem_lines" --cts "$cts" --trace "$run/lines-$cts.trace" --)
    run_programs "ports-cts-$cts" --port COM3 --cts "$cts"
  done
  if [ -n "$nyq_sim" ] && [ -n "$mkfirmware" ]; then
    # The image the reader checks download: four binary records of 16 bytes.
    "$mkfirmware" bin "$run/firmware.bin" --records 4 --length 16 >"$run/mkfirmware.out"
    for cts in on off; do
      received="$run/firmware-received-$cts.bin"
      pass "reader-cts-$cts" "$nyq_sim" run --com 4 --wine-prefix "$WINEPREFIX" --cts "$cts" --download bin \
        --download-records 4 --save-firmware "$received" --log "$run/reader-cts-$cts.log" -- \
        wine "$exe" "$dll_arg" --reader-port COM4 --firmware "$(windows_path "$run/firmware.bin")" --cts "$cts"
      if ! cmp -s "$run/firmware.bin" "$received"; then
        echo "the reader (CTS $cts) received another firmware image than the file's, or none"
        status=1
      fi
    done
    # The same reader checks over the network: the reader emulator behind the real ser2net (with-ser2net.sh),
    # reached as rfc2217://127.0.0.1:PORT.
    received="$run/firmware-received-ser2net.bin"
    rm -f "$received"
    # shellcheck disable=SC2016
    pass "reader-ser2net" bash "$source_dir/scripts/with-ser2net.sh" "$nyq_sim" --cts on --download bin \
      --download-records 4 --save-firmware "$received" -- sh -c 'exec wine "$0" "$1" --reader-port "$NYQ_SER2NET_PORT" --firmware "$2" --cts on' \
      "$exe" "$dll_arg" "$(windows_path "$run/firmware.bin")"
    if grep -q '^SKIPPED' "$run/reader-ser2net.err"; then
      echo "NOTE: no ser2net or no supervision here: the reader checks over rfc2217:// did not run"
    elif ! cmp -s "$run/firmware.bin" "$received"; then
      echo "the reader behind ser2net received another firmware image than the file's, or none"
      status=1
    fi
    if [ -s "$build/wine-hosts.txt" ]; then
      while read -r host; do
        name="host-$(basename "$host" .exe)"
        pass "$name" "$nyq_sim" run --com 4 --wine-prefix "$WINEPREFIX" --cts on --download bin \
          --download-records 4 --log "$run/$name.log" -- wine "$host" COM4 "$(windows_path "$run/firmware.bin")"
        grep -q '^example passed' "$run/$name.out" || status=1
      done <"$build/wine-hosts.txt"
    fi
    # nyqctl.exe on a Windows COM port, with the reader behind it, as a service technician runs it.
    if [ -f "$build/tools/nyqctl.exe" ]; then
      pass "nyqctl-on-com4" "$nyq_sim" run --com 4 --wine-prefix "$WINEPREFIX" -- \
        wine "$build/tools/nyqctl.exe" --port COM4 --json run status "control 0" reset ports
    fi
  else
    echo "NOTE: no --sim and --mkfirmware: the library's commands did not run against the reader on COM4"
  fi
else
  run_programs no-port
  echo "NOTE: no --peer, or no modem lines for the pty (no --modem-lines, or no seccomp user notification" \
    "here): the checks with COM3 and COM4 did not run"
fi

# The PS/2 passes. Each program runs from a copy in a folder of its own, so that what lies beside it
# is exactly what the pass needs; the stand-in never lies beside the other programs.
ps2_exe="$build/tests/windows/nyq_wine_ps2_checks.exe"
standin="$build/tests/windows/standin/TVicHW32.dll"
if [ -f "$ps2_exe" ] && [ -f "$standin" ]; then
  ps2="$run/ps2"
  rm -rf "$ps2"
  mkdir -p "$ps2/beside" "$ps2/alone" "$ps2/current-directory"
  cp "$ps2_exe" "$standin" "$ps2/beside/"
  cp "$ps2_exe" "$ps2/alone/"
  cp "$standin" "$ps2/current-directory/"
  pass "ps2-standin-beside" env -C "$ps2/beside" wine "$ps2/beside/nyq_wine_ps2_checks.exe" "$dll_arg" \
    --expect channel "$(windows_path "$ps2/beside/image.bin")"
  pass "ps2-no-standin" env -C "$ps2/alone" wine "$ps2/alone/nyq_wine_ps2_checks.exe" "$dll_arg" --expect none
  pass "ps2-standin-only-in-current-directory" env -C "$ps2/current-directory" \
    wine "$ps2/alone/nyq_wine_ps2_checks.exe" "$dll_arg" --expect none --planted-in-current-directory
  # The same as a Windows without the library search flags sees it: TVicHW32.dll by absolute path from
  # the program's folder, then the system folder, where a probe DLL lies for the length of the pass.
  system_folder="$WINEPREFIX/drive_c/windows/system32"
  if [ "$bits" = 32 ] && [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
    system_folder="$WINEPREFIX/drive_c/windows/syswow64"
  fi
  cp "$standin" "$system_folder/nyqprobe.dll"
  pass "ps2-by-path-standin-beside" env -C "$ps2/beside" wine "$ps2/beside/nyq_wine_ps2_checks.exe" "$dll_arg" \
    --expect channel "$(windows_path "$ps2/beside/image.bin")" --by-path --system-probe nyqprobe.dll
  rm -f "$system_folder/nyqprobe.dll"
  pass "ps2-by-path-standin-only-in-current-directory" env -C "$ps2/current-directory" \
    wine "$ps2/alone/nyq_wine_ps2_checks.exe" "$dll_arg" --expect none --planted-in-current-directory --by-path
else
  echo "NOTE: no nyq_wine_ps2_checks.exe or stand-in TVicHW32.dll in $build: the PS/2 checks did not run"
  status=1
fi

# The Windows tools as a user runs them: nyqctl.exe against its built-in reader emulator, and a firmware
# file written by nyq-mkfirmware.exe downloaded into that emulator. Neither needs a port or a DLL beside it.
nyqctl="$build/tools/nyqctl.exe"
mkfirmware_exe="$build/tools/nyq-mkfirmware.exe"
if [ -f "$nyqctl" ] && [ -f "$mkfirmware_exe" ]; then
  tool_firmware=$(windows_path "$run/tool-firmware.hex")
  pass "nyqctl-sim-demo" wine "$nyqctl" --sim demo
  pass "nyq-mkfirmware" wine "$mkfirmware_exe" hex "$tool_firmware" --records 30 --crlf
  pass "nyqctl-sim-firmware" wine "$nyqctl" --sim --json firmware "$tool_firmware"
  pass "nyqctl-sim-run" wine "$nyqctl" --sim --json run status "control 0" "control 12 '00 02 AA BB'"
  # The PS/2 commands on the simulated keyboard controller, and the file check, which needs no reader.
  tool_image=$(windows_path "$run/tool-image.bin")
  pass "nyq-mkfirmware-bin" wine "$mkfirmware_exe" bin "$tool_image" --records 6 --length 20
  pass "nyqctl-sim-ps2" wine "$nyqctl" --sim --json run "ps2 info" "ps2 config get $(windows_path "$run/ps2-word.bin")" \
    "ps2 firmware $tool_image"
  pass "nyqctl-firmware-check" wine "$nyqctl" --json firmware --check "$tool_firmware"
  grep -q '"valid":true' "$run/nyqctl-firmware-check.out" || status=1
  # A file name outside ASCII: the JSON is UTF-8 whatever code page the program's arguments came in.
  pass "nyqctl-json-utf8" wine "$nyqctl" --sim --json config get \
    "$(windows_path "$run/wört-ü.bin")"
  iconv -f UTF-8 -t UTF-8 "$run/nyqctl-json-utf8.out" >/dev/null 2>&1 || { echo "the JSON is no UTF-8"; status=1; }
  grep -q 'wört-ü\.bin' "$run/nyqctl-json-utf8.out" || { echo "the file name is not in the JSON"; status=1; }
  # Without --sim, through the library's run-time loading of the stand-in TVicHW32.dll beside the tool.
  if [ -f "$standin" ]; then
    rm -rf "$run/tool-ps2" && mkdir -p "$run/tool-ps2"
    cp "$nyqctl" "$standin" "$run/tool-ps2/"
    pass "nyqctl-ps2-standin" env -C "$run/tool-ps2" wine "$run/tool-ps2/nyqctl.exe" --json run "ps2 info" \
      "ps2 firmware $tool_image"
  fi
  if [ -n "$missing" ]; then
    # A port with no device behind it: exit status 3, and the reason in the result.
    pass "nyqctl-missing-port" bash -c 'result=$(wine "$1" --json --port "$2" status); status=$?
      echo "$result"; [ "$status" -eq 3 ] && [[ $result == *\"reason\":\"missing\"* ]]' bash "$nyqctl" "$missing"
  fi
else
  echo "NOTE: no nyqctl.exe and nyq-mkfirmware.exe in $build/tools: the Windows tools did not run"
fi

exit "$status"
