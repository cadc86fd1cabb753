#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one of the examples (or any host that takes "PORT FIRMWARE" and prints "example passed") under
# nyq-sim against the reader emulator on COM3, with binary firmware download mode, and checks that it
# passed and that the reader received exactly the firmware file's records.
#
#   scripts/run-example-on-sim.sh NYQ_SIM FIRMWARE.bin -- COMMAND [ARGS...]
#
# COMMAND runs as "COMMAND ARGS... COM3 FIRMWARE.bin". Exit status: 0 when both hold, 77 when nyq-sim
# cannot supervise a command on this machine, 1 otherwise.
set -euo pipefail

if [ $# -lt 4 ] || [ "$3" != "--" ]; then
  echo "usage: $0 NYQ_SIM FIRMWARE.bin -- COMMAND [ARGS...]" >&2
  exit 64
fi
sim=$1
firmware=$2
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The image is nyq-mkfirmware's, records of 16 bytes; the reader leaves download mode after the last.
records=$(("$(wc -c <"$firmware")" / 16))
status=0
"$sim" run --com 3 --download bin --download-records "$records" --save-firmware "$work/received.bin" \
  -- "$@" COM3 "$firmware" >"$work/output.txt" 2>&1 || status=$?
cat "$work/output.txt"
[ "$status" -ne 77 ] || exit 77
if [ "$status" -ne 0 ] || ! grep -q '^example passed' "$work/output.txt"; then
  echo "the example failed (exit $status)" >&2
  exit 1
fi
if ! cmp -s "$firmware" "$work/received.bin"; then
  echo "the reader emulator received other firmware than $firmware" >&2
  exit 1
fi
echo "the reader emulator received the $records records of $(basename "$firmware")"
