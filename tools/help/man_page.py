#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a tool's man page from its own --help, and that of each of its commands.

    man_page.py PROGRAM NAME VERSION OUTPUT [SEE-ALSO...]

PROGRAM is the built tool, NAME its installed name (nyqctl), SEE-ALSO pages such as "nyq-sim(1)". The
date is SOURCE_DATE_EPOCH's where it is set, so that a package build gives the same page every time.
"""

import datetime
import os
import sys
from typing import List

import help_tree


def _escape(text: str) -> str:
    text = text.replace("\\", "\\e")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def _option_term(term: str) -> str:
    """The term with its names in bold and the minus signs as roff wants them."""
    names, _, rest = term.partition(" ")
    bold = ", ".join("\\fB%s\\fR" % name.replace("-", "\\-") for name in names.split(","))
    return bold + (" \\fI%s\\fR" % _escape(rest) if rest else "")


def _entries(lines: List[str], entries: List[help_tree.Entry], options: bool) -> None:
    for entry in entries:
        lines.append(".TP")
        lines.append(_option_term(entry.term) if options else "\\fB%s\\fR" % _escape(entry.term))
        lines.append(_escape(entry.text) if entry.text else "\\&")


def _footer(lines: List[str], footer: List[str]) -> None:
    """The text after the sections: a paragraph per block, indented lines kept as they stand."""
    block: List[str] = []
    for line in footer + [""]:
        if line.strip():
            block.append(line)
            continue
        if not block:
            continue
        lines.append(".PP")
        if any(line.startswith("  ") for line in block):
            lines.append(_escape(block[0]))
            lines.append(".nf")
            lines.extend(_escape(line) for line in block[1:])
            lines.append(".fi")
        else:
            lines.append(_escape(" ".join(line.strip() for line in block)))
        block = []


def render(root: help_tree.Command, name: str, version: str, see_also: List[str]) -> str:
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    date = ""
    if epoch:
        date = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc).strftime("%Y-%m-%d")
    lines = [
        '.TH "%s" 1 "%s" "NYQLib %s" "User Commands"' % (name.upper(), date, version),
        ".SH NAME",
        "%s \\- %s" % (name, _escape(root.description)),
        ".SH SYNOPSIS",
    ]
    lines.append("\\fB%s\\fR" % _escape(root.usage))
    for command in root.walk():
        if not command.children:
            lines.append(".br")
            lines.append("\\fB%s\\fR" % _escape(command.usage))
    lines.append(".SH DESCRIPTION")
    lines.append(_escape(root.description[:1].upper() + root.description[1:]) + ".")
    _footer(lines, root.footer)
    lines.append(".SH OPTIONS")
    _entries(lines, root.options, True)
    lines.append(".SH COMMANDS")
    for command in root.walk()[1:]:
        lines.append('.SS "%s"' % _escape(command.usage))
        lines.append(_escape(command.description))
        if command.positionals:
            lines.append(".PP")
            lines.append("Arguments:")
            _entries(lines, command.positionals, False)
        options = [entry for entry in command.options if "--help" not in entry.names]
        if options:
            lines.append(".PP")
            lines.append("Options:")
            _entries(lines, options, True)
        if command.children:
            lines.append(".PP")
            lines.append("Commands: " + ", ".join("\\fB%s\\fR" % entry.names[0] for entry in command.subcommands) + ".")
        if command.footer != root.footer:
            _footer(lines, command.footer)
    if see_also:
        lines.append(".SH SEE ALSO")
        pages = []
        for page in see_also:
            title, _, section = page.partition("(")
            pages.append("\\fB%s\\fR(%s" % (title, section))
        lines.append(",\n".join(pages))
    return "\n".join(lines) + "\n"


def main() -> int:
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    program, name, version, output = sys.argv[1:5]
    root = help_tree.read(program, name)
    with open(output, "w", encoding="utf-8") as page:
        page.write(render(root, name, version, sys.argv[5:]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
