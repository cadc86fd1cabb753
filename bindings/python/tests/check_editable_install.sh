#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pip install -e of the package into a new virtual environment without a package index, then an
# import from it, which must find the package in the tree. Usage: PYTHON PACKAGE_DIR VENV_DIR
set -euo pipefail
python=$1 package=$2 venv=$3
rm -rf "$venv"
"$python" -m venv "$venv"
PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 "$venv/bin/python" -m pip install --quiet --no-cache-dir -e "$package"
cd "$venv"
"$venv/bin/python" -c "import nyqlib; print('nyqlib', nyqlib.__version__, 'from', nyqlib.__file__, 'library', nyqlib.version())"
