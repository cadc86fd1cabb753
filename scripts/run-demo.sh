#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the library and nyqctl, then runs nyqctl's demo against the built-in reader emulator.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --build
cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=Release -DNYQ_BUILD_TESTS=OFF >/dev/null
cmake --build build-demo -j"$(nproc)" --target nyqctl
./build-demo/tools/nyqctl --sim demo
