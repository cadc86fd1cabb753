#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building and testing NYQLib need, skipping those already there.
#   install-deps.sh           everything the whole test run needs (cross compilers, Wine, clang tools, the
#                             MSVC-ABI linker and import-library maker, Python, Mono and Free Pascal for the bindings,
#                             the Debian packaging tools)
#   install-deps.sh --build   only what building the library and nyqctl on Linux needs (python3 writes the
#                             tools' man pages and bash completions from their --help)
set -euo pipefail

# sudo: the Quick start installs with it, also where it runs as root.
packages=(cmake make g++ binutils pkg-config libcli11-dev python3 sudo)
if [ "${1:-}" != "--build" ]; then
  packages+=(
    clang clang-format clang-tidy libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
    wine wine64 wine32:i386
    lld llvm
    python3 python3-pip python3-setuptools python3-wheel python3-venv mypy
    mono-mcs mono-runtime fp-compiler
    debhelper dpkg-dev dh-python fakeroot lintian bash-completion groff-base man-db
    ser2net python3-serial
  )
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
