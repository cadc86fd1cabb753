# SPDX-License-Identifier: MIT
"""A tool's commands and options as its own --help describes them.

The man pages and the bash completions of nyqctl and nyq-sim are made from this tree at build time, so
that they list what the built tool accepts. The tool is run once per command ("TOOL --help", "TOOL config
--help", ...); the help is CLI11's layout: a description, "Usage:", then sections ("Positionals:",
"Options:", "Subcommands:") of entries whose text starts at column 30 or on the next line, then a footer.
"""

import re
import subprocess
from dataclasses import dataclass, field
from typing import List, Optional

_ENTRY = re.compile(r"^  (\S.*?)(?:\s{2,}(\S.*))?$")
_CONTINUATION = re.compile(r"^\s{4,}(\S.*)$")
_SECTIONS = {"Positionals:": "positionals", "Options:": "options", "Subcommands:": "subcommands"}


@dataclass
class Entry:
    """One line of a section: the term ("--port TEXT=COM1", "get") and its text."""

    term: str
    text: str = ""

    @property
    def names(self) -> List[str]:
        """An option's names ("-h", "--help"); a positional's or subcommand's one name."""
        return self.term.split(" ")[0].split(",")

    @property
    def takes_value(self) -> bool:
        """Whether an option is followed by a value (its term names a type: TEXT, INT, UINT, ...)."""
        rest = self.term.split(" ", 1)[1] if " " in self.term else ""
        return bool(re.match(r"[A-Z][A-Z0-9_]*(?![a-z])", rest))


@dataclass
class Command:
    """A command: its words after the tool's name, its help, and its subcommands."""

    path: List[str]
    description: str = ""
    usage: str = ""
    positionals: List[Entry] = field(default_factory=list)
    options: List[Entry] = field(default_factory=list)
    subcommands: List[Entry] = field(default_factory=list)
    footer: List[str] = field(default_factory=list)
    children: List["Command"] = field(default_factory=list)

    def option_names(self) -> List[str]:
        return [name for entry in self.options for name in entry.names]

    def walk(self) -> List["Command"]:
        commands = [self]
        for child in self.children:
            commands.extend(child.walk())
        return commands


def parse(text: str, tool: str, path: List[str]) -> Command:
    """Reads one --help text of TOOL for the command PATH."""
    command = Command(path=path)
    lines = text.splitlines()
    index = 0
    description: List[str] = []
    while index < len(lines) and not lines[index].startswith("Usage:"):
        description.append(lines[index].strip())
        index += 1
    command.description = " ".join(line for line in description if line)
    prefix = tool + ": "
    if command.description.startswith(prefix):
        command.description = command.description[len(prefix):]
    if index < len(lines):
        usage = lines[index][len("Usage:"):].strip().split(" ", 1)
        # The first word is the program as it was started (a build path): the tool's name stands for it.
        command.usage = " ".join([tool] + usage[1:])
        index += 1
    section: Optional[List[Entry]] = None
    footer_started = False
    for line in lines[index:]:
        if not footer_started and line in _SECTIONS:
            section = getattr(command, _SECTIONS[line])
            continue
        if not footer_started and section is not None:
            entry = _ENTRY.match(line)
            continuation = _CONTINUATION.match(line)
            if continuation and section:
                last = section[-1]
                last.text = (last.text + " " + continuation.group(1)).strip()
                continue
            if entry and not line.startswith("   "):
                section.append(Entry(entry.group(1).strip(), (entry.group(2) or "").strip()))
                continue
            if not line.strip():
                continue
            footer_started = True
        if footer_started or (section is None and line.strip()):
            footer_started = True
            command.footer.append(line.rstrip())
    while command.footer and not command.footer[-1]:
        command.footer.pop()
    return command


def read(program: str, tool: str, path: Optional[List[str]] = None) -> Command:
    """Runs PROGRAM's --help for PATH and for every subcommand below it."""
    path = path or []
    text = subprocess.run(
        [program] + path + ["--help"], check=True, capture_output=True, text=True
    ).stdout
    command = parse(text, tool, path)
    for entry in command.subcommands:
        command.children.append(read(program, tool, path + [entry.names[0]]))
    return command
