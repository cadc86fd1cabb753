#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs COMMAND with the reader emulator behind the real ser2net, reached as rfc2217://127.0.0.1:PORT on a
# free port of the loopback; the name is in NYQ_SER2NET_PORT (and in NYQLIB_TEST_PORT for the Python
# binding's tests). ser2net's serial side is COM1's node under `nyq-sim run`, which gives it the reader's
# pty and supplies the modem lines; -u keeps runs side by side off the UUCP lock files.
#
#   scripts/with-ser2net.sh NYQ_SIM [READER OPTIONS...] -- COMMAND [ARGS...]
#
# Exit status: COMMAND's; 77 when ser2net is missing or the machine cannot supervise (nyq-sim's 77);
# 1 when ser2net does not listen within 10 s.
set -uo pipefail

[ $# -ge 3 ] || { echo "usage: $0 NYQ_SIM [READER OPTIONS...] -- COMMAND [ARGS...]" >&2; exit 64; }
nyq_sim=$1
shift
reader_options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  reader_options+=("$1")
  shift
done
[ "${1:-}" = "--" ] || { echo "$0: no -- before the command" >&2; exit 64; }
shift

ser2net_program=$(command -v ser2net || ls /usr/sbin/ser2net 2>/dev/null || true)
if [ -z "$ser2net_program" ]; then
  echo "SKIPPED: ser2net is not installed" >&2
  exit 77
fi
folder=$(mktemp -d /tmp/nyq_with_ser2net_XXXXXX)
supervisor=""
stop() {
  [ -s "$folder/ser2net.pid" ] && kill "$(cat "$folder/ser2net.pid")" 2>/dev/null
  [ -n "$supervisor" ] && wait "$supervisor" 2>/dev/null
  rm -rf "$folder"
}
trap stop EXIT

tcp_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf 'connection: &reader\n  accepter: telnet(rfc2217),tcp,127.0.0.1,%s\n  connector: serialdev,/dev/ttyS0,9600n81,local\n' \
  "$tcp_port" >"$folder/ser2net.yaml"
"$nyq_sim" run --com 1 ${reader_options[@]+"${reader_options[@]}"} -- \
  "$ser2net_program" -u -n -d -c "$folder/ser2net.yaml" -P "$folder/ser2net.pid" >"$folder/ser2net.out" 2>&1 </dev/null &
supervisor=$!
listening=0
for _ in $(seq 100); do
  if ! kill -0 "$supervisor" 2>/dev/null; then
    wait "$supervisor"
    status=$?
    supervisor=""
    [ "$status" -eq 77 ] && { echo "SKIPPED: no seccomp user notification here" >&2; exit 77; }
    echo "nyq-sim ended with $status:" >&2
    cat "$folder/ser2net.out" >&2
    exit 1
  fi
  if (exec 3<>"/dev/tcp/127.0.0.1/$tcp_port") 2>/dev/null; then
    listening=1
    break
  fi
  sleep 0.1
done
if [ "$listening" -ne 1 ]; then
  echo "ser2net did not listen on port $tcp_port:" >&2
  cat "$folder/ser2net.out" >&2
  exit 1
fi
export NYQ_SER2NET_PORT="rfc2217://127.0.0.1:$tcp_port"
export NYQLIB_TEST_PORT="$NYQ_SER2NET_PORT"
"$@"
