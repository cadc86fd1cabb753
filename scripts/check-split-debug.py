#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks a release binary against its debug file (cmake/SplitDebug.cmake):

    check-split-debug.py OBJCOPY OBJDUMP BINARY DEBUG_FILE

BINARY (an ELF library or a PE DLL) carries no debug section and no symbol table, its .gnu_debuglink names
DEBUG_FILE's name with DEBUG_FILE's CRC-32, as a debugger checks it, and DEBUG_FILE holds the debug
sections (.debug_info, .debug_line) that a crash report is read with.
"""

import os
import re
import subprocess
import sys
import tempfile
import zlib


def sections(objdump: str, path: str) -> list:
    listing = subprocess.run([objdump, "-h", path], check=True, capture_output=True, text=True).stdout
    return re.findall(r"^\s*\d+\s+(\S+)", listing, re.MULTILINE)


def main() -> int:
    objcopy, objdump, binary, debug_file = sys.argv[1:5]
    failures = []
    binary_sections = sections(objdump, binary)
    debug_sections = [name for name in binary_sections if name.startswith((".debug", ".zdebug"))]
    if debug_sections:
        failures.append("%s still carries %s" % (binary, " ".join(debug_sections)))
    symbols = subprocess.run([objdump, "-t", binary], capture_output=True, text=True).stdout
    if "no symbols" not in symbols:
        failures.append("%s still carries its symbol table" % binary)
    if ".gnu_debuglink" not in binary_sections:
        failures.append("%s has no .gnu_debuglink" % binary)
    else:
        with tempfile.TemporaryDirectory() as scratch:
            link_path = os.path.join(scratch, "link")
            copy = os.path.join(scratch, "copy")
            subprocess.run([objcopy, "--dump-section", ".gnu_debuglink=" + link_path, binary, copy], check=True)
            with open(link_path, "rb") as link:
                data = link.read()
        name = data.split(b"\0", 1)[0].decode()
        crc = int.from_bytes(data[-4:], "little")
        with open(debug_file, "rb") as debug:
            actual = zlib.crc32(debug.read()) & 0xFFFFFFFF
        if name != os.path.basename(debug_file):
            failures.append("%s's debuglink names %s, not %s" % (binary, name, os.path.basename(debug_file)))
        if crc != actual:
            failures.append("%s's debuglink has CRC %08x, %s has %08x" % (binary, crc, debug_file, actual))
    kept = sections(objdump, debug_file)
    for wanted in (".debug_info", ".debug_line"):
        if wanted not in kept:
            failures.append("%s has no %s" % (debug_file, wanted))
    for failure in failures:
        print("check-split-debug: " + failure, file=sys.stderr)
    if not failures:
        print("check-split-debug: %s stripped, its debug information in %s"
              % (os.path.basename(binary), os.path.basename(debug_file)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
