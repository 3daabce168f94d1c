#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Lists the source files of ours that do not start with an
`SPDX-License-Identifier: MIT` line; with --fix, adds the line to them.

  spdx-check.py [--fix] [--source DIR]

"Ours": the files git tracks with a source suffix, outside the test data,
the fuzz corpora and the games (data, not source). The line stands first,
or second after a `#!` line, an XML declaration or an HTML doctype. Exit
status 1 when a file lacks it (after --fix: when one could not be fixed).
"""
import argparse
import os
import subprocess
import sys

TAG = "SPDX-License-Identifier: MIT"

# The comment that carries the line, by suffix or by whole name.
STYLES = {
    ".cpp": "// {}", ".h": "// {}", ".c": "// {}", ".js": "// {}", ".mjs": "// {}",
    ".py": "# {}", ".sh": "# {}", ".cmake": "# {}", ".css": "/* {} */", ".html": "<!-- {} -->",
    ".6": '.\\" {}',
}
NAMES = {"CMakeLists.txt": "# {}", "Makefile": "# {}", "rules": "# {}", "run": "# {}"}
SKIP_PREFIXES = ("tests/data/", "fuzz/corpus/", "games/", "node_modules/")


def style(path):
    name = os.path.basename(path)
    if name in NAMES and (name != "rules" or path == "debian/rules") and (name != "run" or path == ".ci/run"):
        return NAMES[name]
    return STYLES.get(os.path.splitext(name)[1])


def ours(source):
    out = subprocess.run(["git", "-C", source, "ls-files", "-z"], check=True, capture_output=True).stdout
    for p in out.decode().split("\0"):
        if p and not p.startswith(SKIP_PREFIXES) and style(p) and os.path.isfile(os.path.join(source, p)):
            yield p


def preamble(first):
    return first.startswith(("#!", "<?xml", "<!DOCTYPE", "<!doctype"))


def has_tag(lines):
    head = lines[:2] if lines and preamble(lines[0]) else lines[:1]
    return any(TAG in l for l in head)


def fix(path, fmt):
    with open(path, "rb") as f:
        data = f.read()
    nl = b"\r\n" if b"\r\n" in data[:200] else b"\n"
    lines = data.split(nl)
    line = fmt.format(TAG).encode()
    at = 1 if lines and preamble(lines[0].decode("utf-8", "replace")) else 0
    lines.insert(at, line)
    with open(path, "wb") as f:
        f.write(nl.join(lines))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--fix", action="store_true")
    ap.add_argument("--source", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    a = ap.parse_args()
    missing = []
    for p in ours(a.source):
        full = os.path.join(a.source, p)
        with open(full, encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n", 2)[:2]
        if has_tag(lines):
            continue
        if a.fix:
            fix(full, style(p))
            with open(full, encoding="utf-8", errors="replace") as f:
                if has_tag(f.read().split("\n", 2)[:2]):
                    continue
        missing.append(p)
    for p in missing:
        print(f"{p}: no '{TAG}' line at the top", file=sys.stderr)
    if missing:
        print(f"spdx-check: {len(missing)} files without the line; tools/spdx-check.py --fix adds it",
              file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
