#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Holds the manual page to the player's --help: each option --help lists
has an entry under OPTIONS, and the page lists no option that --help does
not (names only: the wording of each may differ). The page names where the
package's games are installed.

  manpage_check.py PLAYER MANPAGE
"""
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z0-9-]*)")


def help_options(player):
    out = subprocess.run([player, "--help"], capture_output=True, text=True, timeout=30)
    if out.returncode != 0:
        sys.exit(f"{player} --help: exit status {out.returncode}: {out.stderr.strip()}")
    names = set()
    for line in out.stdout.splitlines():
        # "  -h, --help           print this help": the names come before the
        # description's column.
        if re.match(r"^\s+-", line):
            names |= set(OPTION.findall(re.split(r"\s{2,}", line.strip(), maxsplit=1)[0]))
    if not names:
        sys.exit(f"{player} --help lists no options")
    return names


def page_options(page):
    with open(page, encoding="utf-8") as f:
        lines = f.read().splitlines()
    names, in_options, tag = set(), False, False
    for line in lines:
        if line.startswith(".SH"):
            in_options = line.split(None, 1)[1:] == ["OPTIONS"]
            continue
        if in_options and tag:
            names |= set(OPTION.findall(line.replace("\\-", "-")))
        tag = in_options and line.startswith(".TP")
    return names, "\n".join(lines)


def main():
    player, page = sys.argv[1], sys.argv[2]
    listed = help_options(player)
    entries, text = page_options(page)
    bad = [f"{page}: no entry under OPTIONS for {o}, which --help lists" for o in sorted(listed - entries)]
    bad += [f"{page}: an entry for {o}, which --help does not list" for o in sorted(entries - listed)]
    if "/usr/share/leapvista/games" not in text.replace("\\-", "-"):
        bad.append(f"{page}: does not say the games are installed in /usr/share/leapvista/games")
    for b in bad:
        print(b, file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
