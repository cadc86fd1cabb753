#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a tool's bash completion from its own --help, and that of each of its commands.

    bash_completion.py PROGRAM NAME OUTPUT

The script completes the commands at each level, the options of the command typed so far (with those
of the commands above it, which the tool takes after a command too), file names for options and
arguments that name a file, and, after a "--" where the command takes a command line to run
(nyq-sim run), that command line as bash completes it. It needs bash-completion's _init_completion.
"""

import re
import sys
from typing import Dict, List

import help_tree


def _names_a_file(entry: help_tree.Entry) -> bool:
    return bool(re.search(r"\b(FILE|PATH|DIR)\b|\b(file|folder|prefix|path)\b", entry.term + " " + entry.text))


def _runs_a_command(command: help_tree.Command) -> bool:
    return any("-- COMMAND" in line for line in command.footer + [command.usage])


def _quote(words: List[str]) -> str:
    return '"%s"' % " ".join(words)


def render(root: help_tree.Command, name: str) -> str:
    function = "_" + re.sub(r"[^A-Za-z0-9]", "_", name)
    subcommands: Dict[str, List[str]] = {}
    options: Dict[str, List[str]] = {}
    file_arguments: Dict[str, bool] = {}
    valued: Dict[str, bool] = {}
    runs: List[str] = []
    for command in root.walk():
        # Keyed by the words so far, the tool's name first (bash takes no empty key).
        key = " ".join([name] + command.path)
        subcommands[key] = [entry.names[0] for entry in command.subcommands]
        names: List[str] = []
        for depth in range(len(command.path), -1, -1):
            above = root
            for word in command.path[:depth]:
                above = next(child for child in above.children if child.path[-1] == word)
            for entry in above.options:
                if depth < len(command.path) and {"--help", "--version"} & set(entry.names):
                    continue
                names.extend(n for n in entry.names if n not in names)
                if entry.takes_value:
                    for option in entry.names:
                        valued[option] = valued.get(option, False) or _names_a_file(entry)
        options[key] = names
        file_arguments[key] = any(_names_a_file(entry) for entry in command.positionals)
        if _runs_a_command(command):
            runs.append(key)

    def table(values: Dict[str, str]) -> str:
        return "\n".join("        [%s]=%s" % (_quote([key]), value) for key, value in sorted(values.items()))

    lines = [
        "# SPDX-License-Identifier: MIT",
        "# bash completion of %s, made from its --help when the tool was built." % name,
        "%s()" % function,
        "{",
        "    local cur prev words cword",
        "    _init_completion || return",
        "    local -A subcommands=(",
        table({k: _quote(v) for k, v in subcommands.items()}),
        "    )",
        "    local -A options=(",
        table({k: _quote(v) for k, v in options.items()}),
        "    )",
        "    # Options followed by a value: 1 where the value names a file.",
        "    local -A valued=(",
        table({k: "1" if v else "0" for k, v in valued.items()}),
        "    )",
        "    local -A file_arguments=(",
        table({k: "1" for k, v in file_arguments.items() if v}),
        "    )",
        "    local -A runs=(",
        table({k: "1" for k in runs}),
        "    )",
        '    local path=%s i word' % name,
        "    for ((i = 1; i < cword; i++)); do",
        "        word=${words[i]}",
        '        if [[ $word == -- && -n ${runs["$path"]-} ]]; then',
        "            _command_offset $((i + 1))",
        "            return",
        "        fi",
        "        if [[ $word == -* ]]; then",
        '            [[ $word != *=* && -n ${valued["$word"]-} ]] && ((i++))',
        "            continue",
        "        fi",
        '        if [[ " ${subcommands["$path"]-} " == *" $word "* ]]; then',
        '            path="$path $word"',
        "        fi",
        "    done",
        '    if [[ -n ${valued["$prev"]-} ]]; then',
        '        [[ ${valued["$prev"]} == 1 ]] && _filedir',
        "        return",
        "    fi",
        "    if [[ $cur == -* ]]; then",
        '        COMPREPLY=($(compgen -W "${options["$path"]-}" -- "$cur"))',
        "        return",
        "    fi",
        '    if [[ -n ${subcommands["$path"]-} ]]; then',
        '        COMPREPLY=($(compgen -W "${subcommands["$path"]}" -- "$cur"))',
        '    elif [[ -n ${file_arguments["$path"]-} ]]; then',
        "        _filedir",
        "    fi",
        "}",
        "complete -F %s %s" % (function, name),
    ]
    return "\n".join(lines) + "\n"


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    program, name, output = sys.argv[1:]
    with open(output, "w", encoding="utf-8") as script:
        script.write(render(help_tree.read(program, name), name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
