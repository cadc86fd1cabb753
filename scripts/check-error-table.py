#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks every copy of the error table against the header, its one source, word for word.

    check-error-table.py SOURCE_DIR

include/NYQLib.h gives each code its name and meaning ("#define NYQ_ERR_READ 8 /* a read delivered no
byte */"; "/* 10 is never recorded by the library. */"). The copies are read by what they hold, not by the
shape of their code, so that a rewrite of a binding keeps being checked:

- tables (the README's, NYQLib(3)'s) must hold exactly the header's rows;
- a file that states meanings (nyqctl, the Python package) must hold each meaning as a string literal, and
  a name written beside a meaning ("NYQ_ERR_READ", "a read ...") must be written beside its own;
- a file of declarations (the Python, C#, Pascal and VB6 ones) must bind each name to its value
  (NYQ_ERR_READ = 8, ERR_READ = 8, READ = 8, ... As Long = 8); one without (nyqctl's table, in the order
  of the codes) must spell each name;
- any other file that happens to hold one meaning must hold them all.
"""

import os
import re
import sys
from typing import Dict, List, Optional, Tuple

Row = Tuple[int, Optional[str], str]


def header_rows(path: str) -> List[Row]:
    rows: List[Row] = []
    with open(path, encoding="utf-8") as header:
        for line in header:
            named = re.match(r"#define (NYQ_(?:OK|ERR_\w+)) (\d+)\s*/\* (.*?) \*/", line)
            unnamed = re.match(r"/\* (\d+) is (never recorded by the library)\. \*/", line)
            if named:
                rows.append((int(named.group(2)), named.group(1), named.group(3)))
            elif unnamed:
                rows.append((int(unnamed.group(1)), None, unnamed.group(2)))
    return sorted(rows)


def literals(text: str) -> List[str]:
    """The string literals of a source file, in either quote, with \\" and \\\\ read."""
    found = []
    for match in re.finditer(r'"((?:[^"\\\n]|\\.)*)"|\'((?:[^\'\\\n]|\\.)*)\'', text):
        value = match.group(1) if match.group(1) is not None else match.group(2)
        found.append(re.sub(r"\\(.)", r"\1", value))
    return found


def short_name(name: str) -> str:
    return re.sub(r"^NYQ_(ERR_)?", "", name)


def check_table(label: str, found: List[Row], rows: List[Row]) -> List[str]:
    problems = []
    wanted = {row[0]: row for row in rows}
    got = {row[0]: row for row in found}
    for code in sorted({row[0] for row in found if [other[0] for other in found].count(row[0]) > 1}):
        problems.append("%s has more than one row for code %d" % (label, code))
    for code in sorted(set(wanted) | set(got)):
        if code not in got:
            problems.append("%s has no row for code %d (%s)" % (label, code, wanted[code][2]))
        elif code not in wanted:
            problems.append("%s has a row for code %d, which the header does not give" % (label, code))
        elif got[code] != wanted[code]:
            problems.append("%s gives code %d as %r, the header as %r" % (label, code, got[code][1:], wanted[code][1:]))
    return problems


def table_rows(text: str, start: str, end: str, row: str, markup: str) -> List[Row]:
    """The rows of the table that follows START (up to END): ROW's groups code, name, meaning, with MARKUP
    taken out of the meaning."""
    section = text.split(start, 1)[1].split(end, 1)[0]
    rows = []
    for match in re.finditer(row, section, re.MULTILINE):
        rows.append((int(match.group("code")), match.group("name"), re.sub(markup, "", match.group("meaning"))))
    return sorted(rows, key=lambda found: found[0])


# Where each table stands, the form of its rows, and the markup around the words of a meaning.
README_TABLE = (
    "## Error codes",
    "\n## ",
    r"^\| (?P<code>\d+) \|\s*`?(?P<name>NYQ_\w+)?`?\s*\| (?P<meaning>.*?) \|$",
    "`",
)
MAN_TABLE = (
    ".SH ERRORS",
    "\n.SH ",
    r"^\.TP\n(?:\\fB(?P<name>NYQ_\w+)\\fR )?\((?P<code>\d+)\)\n(?P<meaning>.*)$",
    r"\\(?=-)",
)


def check_source(label: str, text: str, rows: List[Row], meanings: str, values: bool) -> List[str]:
    """meanings: "all" (every row's), "named" (those of the named codes) or "" (none required)."""
    problems = []
    strings = literals(text)
    meaning_of: Dict[str, str] = {row[1]: row[2] for row in rows if row[1]}
    all_meanings = [row[2] for row in rows]
    if meanings or any(meaning in strings for meaning in all_meanings):
        for code, name, meaning in rows:
            if meaning not in strings and (name or meanings != "named"):
                named = " (%s)" % name if name else ""
                problems.append("%s does not say %r for code %d%s" % (label, meaning, code, named))
    # A name written beside a meaning: "NYQ_ERR_READ", "a read delivered no byte".
    for match in re.finditer(r'["\'](NYQ_(?:OK|ERR_\w+))["\']\s*[,:]\s*["\']([^"\'\n]*)["\']', text):
        name, meaning = match.group(1), match.group(2)
        if name in meaning_of and meaning != meaning_of[name]:
            problems.append("%s gives %s the meaning %r, the header %r" % (label, name, meaning, meaning_of[name]))
    if values:
        for code, name, _ in rows:
            if not name:
                continue
            binding = r"\b(?:NYQ_)?(?:ERR_)?%s\b(?:\s+As\s+\w+)?\s*=\s*%d\b" % (re.escape(short_name(name)), code)
            if not re.search(binding, text):
                problems.append("%s does not bind %s to %d" % (label, name, code))
    # Where no value is bound to a name (nyqctl's table, in the order of the codes), the names are spelled.
    for code, name, _ in rows:
        if name and meanings and not values and name not in strings:
            problems.append("%s does not spell the name %s" % (label, name))
    return problems


def sources(root: str, folder: str, suffixes: Tuple[str, ...]) -> List[str]:
    found = []
    for directory, _, files in os.walk(os.path.join(root, folder)):
        if "tests" in os.path.relpath(directory, root).split(os.sep):
            continue
        found.extend(os.path.join(directory, name) for name in files if name.endswith(suffixes))
    return sorted(found)


def main() -> int:
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    rows = header_rows(os.path.join(root, "include", "NYQLib.h"))
    if len(rows) < 2:
        print("check-error-table: include/NYQLib.h gives no error table", file=sys.stderr)
        return 1
    problems: List[str] = []

    def read(relative: str) -> str:
        with open(os.path.join(root, relative), encoding="utf-8") as source:
            return source.read()

    problems += check_table("README.md", table_rows(read("README.md"), *README_TABLE), rows)
    problems += check_table("docs/man/NYQLib.3.in", table_rows(read("docs/man/NYQLib.3.in"), *MAN_TABLE), rows)
    # What states meanings, and what declares the codes.
    # nyqctl lists every code (its errors command); the Python package describes the named ones.
    stated = [("tools/nyqctl", (".cpp", ".h"), "all", False), ("bindings/python", (".py",), "named", True),
              ("bindings/dotnet", (".cs",), "", True), ("bindings/pascal", (".pas",), "", True),
              ("bindings/vb6", (".bas",), "", True)]
    for folder, suffixes, meanings, values in stated:
        files = sources(root, folder, suffixes)
        # The codes may be declared in one file and described in another: the folder is read as one.
        texts = [read(os.path.relpath(path, root)) for path in files]
        text = "\n".join(source for source in texts if "ERR_" in source)
        if not text:
            problems.append("%s holds no error codes" % folder)
            continue
        problems += check_source(folder, text, rows, meanings, values)
    for problem in problems:
        print("check-error-table: " + problem, file=sys.stderr)
    if not problems:
        print("check-error-table: README.md, NYQLib(3), nyqctl and the bindings give the header's %d codes" % len(rows))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
