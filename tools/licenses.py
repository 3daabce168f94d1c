#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the licence files from the one inventory, data/licenses/inventory.txt.

  licenses.py copyright [--source DIR]   debian/copyright (machine-readable) on stdout
  licenses.py web [--source DIR]         the web page's LICENSES.txt on stdout
  licenses.py check [--source DIR]       every Files glob matches a file, every
                                         Text in the repository exists, a
                                         copyleft part served with the page
                                         names its Source, and no
                                         file left to "Files: *" (ours) is a
                                         byte copy of one attributed to others
"""
import argparse
import fnmatch
import glob
import hashlib
import os
import subprocess
import sys

# Licences whose text Debian keeps in /usr/share/common-licenses.
COMMON = {"Apache-2.0": "Apache-2.0", "GPL-2": "GPL-2", "LGPL-2.1": "LGPL-2.1", "CC0-1.0": "CC0-1.0"}


def parse(path):
    stanzas, cur, key = [], {}, None
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("#"):
                continue
            if not line.strip():
                if cur:
                    stanzas.append(cur)
                cur, key = {}, None
                continue
            if line.startswith(" "):
                if key is None:
                    sys.exit(f"{path}:{n}: a continuation line with no field before it")
                cur[key].append(line.strip())
                continue
            if ":" not in line:
                sys.exit(f"{path}:{n}: not a field: {line!r}")
            key, value = line.split(":", 1)
            cur[key] = [value.strip()] if value.strip() else []
    if cur:
        stanzas.append(cur)
    for s in stanzas:
        for need in ("Part", "Copyright", "License", "Used"):
            if need not in s:
                sys.exit(f"{path}: the part {s.get('Part', ['?'])[0]!r} has no {need} field")
    return stanzas


def words(s, key):
    return " ".join(s.get(key, [])).split()


def text_path(source, t):
    return t if os.path.isabs(t) else os.path.join(source, t)


def read_text(source, t):
    p = text_path(source, t)
    try:
        with open(p, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return None


def ours_licence(source):
    with open(os.path.join(source, "LICENSE"), encoding="utf-8") as f:
        return f.read()


def indent(text):
    out = []
    for line in text.rstrip("\n").split("\n"):
        out.append(" " + line.rstrip() if line.strip() else " .")
    return "\n".join(out)


def copyright_file(source, stanzas):
    out = ["Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
           "Upstream-Name: leapvista",
           "Upstream-Contact: The Leapvista authors",
           "Comment: Written from data/licenses/inventory.txt by tools/licenses.py."]
    others = [s for s in stanzas if not s.get("Files")]
    if others:
        out.append(" Parts that this source does not hold, used at run time from other")
        out.append(" packages, served with the web page or fetched for the tests only:")
        for s in others:
            out.append(f" {' '.join(s['Part'])}: {' '.join(s['License'])} ({' '.join(s['Used'])}).")
    out += ["", "Files: *", "Copyright: 2026 The Leapvista authors", "License: MIT",
            "Comment: The code, the tools, the documentation and the three bundled games",
            " (games/), with their sheets, sounds, tunes and maps, are ours."]
    licences = {"MIT": ours_licence(source)}
    for s in stanzas:
        if not s.get("Files"):
            continue
        lic = " ".join(s["License"])
        out += ["", "Files: " + "\n ".join(s["Files"]),
                "Copyright: " + "\n ".join(s["Copyright"]), "License: " + lic]
        if s.get("Comment"):
            out.append("Comment: " + "\n ".join(s["Comment"]))
        if lic not in licences and lic not in COMMON:
            texts = [read_text(source, t) for t in s.get("Text", [])]
            licences[lic] = "\n\n".join(t for t in texts if t)
    used = sorted({" ".join(s["License"]) for s in stanzas if s.get("Files")} | {"MIT"})
    for lic in used:
        out += ["", "License: " + lic]
        if lic in COMMON:
            out.append(f" On Debian systems the full text is in /usr/share/common-licenses/{COMMON[lic]}.")
        else:
            out.append(indent(licences[lic]))
    return "\n".join(out) + "\n"


def web_file(source, stanzas):
    out = ["The parts of this page that others made, and their licences. Leapvista",
           "itself (the player, the page and the bundled games) is under the MIT",
           "licence, at the end.", ""]
    for s in stanzas:
        if "web" not in words(s, "Used"):
            continue
        out.append(f"==== {' '.join(s['Part'])}: {' '.join(s['License'])} ====")
        out.append("Copyright: " + "; ".join(s["Copyright"]))
        if s.get("Source"):
            out.append("Source: " + "\n  ".join(s["Source"]))
        out.append("")
        for t in s.get("Text", []):
            body = read_text(source, t)
            out.append(body.rstrip("\n") if body is not None else f"(The licence text is {t} on a Debian system.)")
            out.append("")
    out += ["==== Leapvista: MIT ====", "", ours_licence(source).rstrip("\n"), ""]
    return "\n".join(out)


def check(source, stanzas):
    bad = []
    for s in stanzas:
        for g in words(s, "Files"):
            if not glob.glob(os.path.join(source, g)):
                bad.append(f"{s['Part'][0]}: no file matches {g}")
        # A copyleft part served with the page must say where its source is.
        if "web" in words(s, "Used") and "GPL" in " ".join(s["License"]) and not s.get("Source"):
            bad.append(f"{s['Part'][0]}: served with the page under {' '.join(s['License'])} but no Source names its source")
        for t in s.get("Text", []):
            if not os.path.isabs(t) and not t.startswith("node_modules/") and not os.path.exists(text_path(source, t)):
                bad.append(f"{s['Part'][0]}: no licence text at {t}")
    bad += copies_of_others(source, stanzas)
    for b in bad:
        print("licenses: " + b, file=sys.stderr)
    return 1 if bad else 0


# Never the source's own: what builds and tools write inside it (the
# package build's folder and staged install among them).
SKIP_DIRS = {".git", "build", "node_modules", "debian/.debhelper", "debian/leapvista", "debian/tmp"}


def source_files(source):
    """The files of the source: git's list in a clone, else the tree."""
    try:
        out = subprocess.run(["git", "-C", source, "ls-files", "-z"], capture_output=True, check=True).stdout
        if out:
            return [f for f in out.decode("utf-8", "surrogateescape").split("\0")
                    if f and os.path.isfile(os.path.join(source, f))]
    except (OSError, subprocess.CalledProcessError):
        pass
    files = []
    for root, dirs, names in os.walk(source):
        rel = os.path.relpath(root, source)
        dirs[:] = [d for d in dirs if os.path.normpath(os.path.join(rel, d)) not in SKIP_DIRS
                   and not (rel == "." and d.startswith("obj-"))]
        files += [os.path.relpath(os.path.join(root, n), source) for n in names]
    return files


def copies_of_others(source, stanzas):
    """A file no stanza names falls under "Files: *" as ours: one with the
    bytes of a file attributed to someone else would pass their work off as
    ours (a fuzz seed copied from tests/data, say). Globs as in the copyright
    format: * matches across folders."""
    globs = [(g, s) for s in stanzas for g in words(s, "Files")]
    theirs, ours = {}, []
    for f in sorted(source_files(source)):
        owner = None
        for g, s in globs:
            if fnmatch.fnmatchcase(f, g):
                owner = s
        if owner is None:
            ours.append(f)
        else:
            theirs.setdefault(digest(os.path.join(source, f)), (f, owner))
    theirs.pop(None, None)
    bad = []
    for f in ours:
        d = digest(os.path.join(source, f))
        if d in theirs:
            orig, s = theirs[d]
            bad.append(f"{f} is a copy of {orig} ({s['Part'][0]}) but falls under Files: * as ours: "
                       f"take it from {orig} instead, or give it {orig}'s stanza")
    return bad


def digest(path):
    """The file's SHA-256, or None for an empty file (nothing to own)."""
    with open(path, "rb") as f:
        data = f.read()
    return hashlib.sha256(data).hexdigest() if data else None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("what", choices=["copyright", "web", "check"])
    ap.add_argument("--source", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    a = ap.parse_args()
    stanzas = parse(os.path.join(a.source, "data", "licenses", "inventory.txt"))
    if a.what == "check":
        return check(a.source, stanzas)
    sys.stdout.write(copyright_file(a.source, stanzas) if a.what == "copyright" else web_file(a.source, stanzas))
    return 0


if __name__ == "__main__":
    sys.exit(main())
