#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Records what a player build does, so that two builds can be compared.

  tools/behaviour_snapshot.py PLAYER OUTDIR
      OUTDIR gets each session's trace, stderr, exit status, saved files and
      a digest of every shot: two builds that behave alike give folders
      that `diff -r` finds equal.
  tools/behaviour_snapshot.py --check PLAYER
      plays the same sessions and compares their digests with the committed
      ones (tests/behaviour/digests.json); `make test` runs this.
  tools/behaviour_snapshot.py --update PLAYER
      rewrites tests/behaviour/digests.json after a deliberate change of
      behaviour (say why in the commit).

The sessions: each bundled game's winning script at seeds 1, 2 and 77, 20
sessions of 3,000 passes of random keys (seeds 1000 to 1019) and the hostile
test games, all headless. --jobs N plays N at once (default: the cores this
process may use); --digests FILE compares with or writes another file.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

USAGE = __doc__.split("\n\n", 1)[1]
ROOT = Path(__file__).resolve().parent.parent
DIGESTS = ROOT / "tests" / "behaviour" / "digests.json"
KEYS = ["Left", "Right", "Up", "Down", "Space", "Q", "R", "Escape", "Enter"]
# The libraries whose output lands in the shots: glyphs come from FreeType,
# the shots' bytes from libpng and zlib.
LIBRARIES = {"freetype": "libfreetype.so", "libpng": "libpng16.so", "zlib": "libz.so"}
# The font queries of the player's text, in its order.
FONT_QUERY = "IPAGothic:lang=ja"


def random_script(seed, frames):
    rng = random.Random(seed)
    lines, frame = [], 100
    while frame < frames + 100:
        held = rng.sample(KEYS, rng.choice([0, 1, 1, 2, 2, 3]))
        # Menu moves are rare, so that few sessions leave through "Exit"
        # early, and play keys common, so that they reach far into the stage.
        if rng.random() < 0.9:
            held = [k for k in held if k not in ("Up", "Down")]
        if rng.random() < 0.6:
            held = [k for k in held if k not in ("Q", "Escape")] + ["Right"]
        lines.append(f"{frame} {' '.join(sorted(set(held)))}".rstrip())
        frame += rng.randint(1, 40)
    return "\n".join(lines) + "\n"


def sessions():
    """(name, game, script text, seed, frames) of every session, in order."""
    games = sorted((ROOT / "games").glob("*/*.lvd"))
    found = []
    for game in games:
        for seed in (1, 2, 77):
            found.append((f"win-{game.stem}-{seed}", game, (game.parent / "win.txt").read_text(), seed, 2500))
    for i, seed in enumerate(range(1000, 1020)):
        found.append((f"random-{seed}", games[i % len(games)], random_script(seed, 3000), seed, 3000))
    for game in sorted((ROOT / "tests" / "data" / "hostile").glob("*.lvd")):
        found.append((f"hostile-{game.stem}", game, "100\n", 1, 150))
    return found


def play(player, work, session):
    """Plays one session in a fresh home under work; returns what it left."""
    name, game, script_text, seed, frames = session
    home = Path(tempfile.mkdtemp(prefix="lv-snap-", dir=work))
    try:
        shutil.copytree(ROOT / "data" / "system", home / "system")
        script = home / "input.txt"
        script.write_text(script_text)
        shots = home / "shots"
        shots.mkdir()
        trace = home / "trace"
        cmd = [player, "--headless", "--home", str(home), "--seed", str(seed), "--frames", str(frames),
               "--input", str(script), "--trace", str(trace), "--shots", str(shots), str(game)]
        try:
            p = subprocess.run(cmd, cwd=ROOT, capture_output=True, timeout=120)
        except subprocess.TimeoutExpired as e:
            # A session takes a second; one that hangs is a difference too.
            p = subprocess.CompletedProcess(cmd, "no exit within 120 s", b"", e.stderr or b"")
        # The temporary home and the tree's place differ between runs (the
        # trace names the waves it plays by path); the rest is compared as bytes.
        def placeless(text):
            return text.replace(str(home).encode(), b"HOME").replace(str(ROOT).encode(), b"ROOT")
        listing = "".join(f"{shot.name} {hashlib.sha256(shot.read_bytes()).hexdigest()}\n"
                          for shot in sorted(shots.iterdir()))
        saves = sorted(f.name for f in home.iterdir() if f.suffix == ".sav")
        files = "\n".join(saves) + "\n" + (home / "system" / "config.dat").read_bytes().hex() + "\n"
        written = trace.read_bytes() if trace.exists() else b""
        return {"name": name, "trace": placeless(written), "stderr": placeless(p.stderr),
                "exit": p.returncode, "shots": listing, "files": files}
    finally:
        shutil.rmtree(home, ignore_errors=True)


def memory_folder(jobs):
    """/dev/shm when it holds a session's shots (some 20 MB) per job."""
    try:
        st = os.statvfs("/dev/shm")
    except OSError:
        return None
    room = st.f_bavail * st.f_frsize
    return "/dev/shm" if os.access("/dev/shm", os.W_OK) and room > jobs * 40 * 2**20 else None


def play_all(player, jobs):
    # Memory beats a disk here: the shots are written, read once and removed
    # (a third of the time on disk, in the kernel).
    work = tempfile.mkdtemp(prefix="lv-snapshot-", dir=memory_folder(jobs))
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            yield from pool.map(lambda s: play(player, work, s), sessions())
    finally:
        shutil.rmtree(work, ignore_errors=True)


def write_folder(player, out, jobs):
    out.mkdir(parents=True, exist_ok=True)
    for r in play_all(player, jobs):
        (out / f"{r['name']}.trace").write_bytes(r["trace"])
        (out / f"{r['name']}.stderr").write_bytes(r["stderr"] + f"exit {r['exit']}\n".encode())
        (out / f"{r['name']}.shots").write_text(r["shots"])
        (out / f"{r['name']}.files").write_text(r["files"])


def sha(data):
    return hashlib.sha256(data if isinstance(data, bytes) else data.encode()).hexdigest()


def digest(r):
    return {"trace": sha(r["trace"]), "shots": sha(r["shots"]), "shot_count": r["shots"].count("\n"),
            "files": sha(r["files"]), "stderr": r["stderr"].decode("utf-8", "replace"), "exit": r["exit"]}


def library_versions(player):
    """The file names of the libraries the player loads (their versions)."""
    found = {key: "not linked" for key in LIBRARIES}
    try:
        out = subprocess.run(["ldd", player], capture_output=True, text=True, timeout=60).stdout
    except OSError:
        return {key: "unknown (no ldd)" for key in LIBRARIES}
    for line in out.splitlines():
        parts = line.split()
        for key, stem in LIBRARIES.items():
            if parts and parts[0].startswith(stem) and "=>" in parts and len(parts) > 2:
                found[key] = os.path.basename(os.path.realpath(parts[2]))
    return found


def font_version():
    """The digest of the font file the player's text takes."""
    try:
        p = subprocess.run(["fc-match", "-f", "%{file}", FONT_QUERY], capture_output=True, text=True, timeout=60)
        path = Path(p.stdout.strip())
        return f"{path.name} {sha(path.read_bytes())}"
    except OSError:
        return "none"


def versions(player):
    return {"font": font_version(), **library_versions(player)}


def shown_path(path):
    try:
        return path.resolve().relative_to(ROOT)
    except ValueError:
        return path


def update(player, jobs, digests):
    made = {"made_by": "tools/behaviour_snapshot.py --update PLAYER", "versions": versions(player),
            "sessions": {r["name"]: digest(r) for r in play_all(player, jobs)}}
    digests.parent.mkdir(parents=True, exist_ok=True)
    digests.write_text(json.dumps(made, indent=1, sort_keys=True, ensure_ascii=False) + "\n")
    print(f"{shown_path(digests)}: {len(made['sessions'])} sessions")
    return 0


def check(player, jobs, digests):
    try:
        want = json.loads(digests.read_text())
    except (OSError, ValueError) as e:
        print(f"{digests}: cannot read the committed digests: {e}", file=sys.stderr)
        return 1
    have_versions = versions(player)
    for key, was in want["versions"].items():
        if have_versions.get(key) != was:
            print(f"{shown_path(digests)}: made with {key} {was}, this machine has {key} "
                  f"{have_versions.get(key)}: the pictures may differ for that alone; rerun "
                  "tools/behaviour_snapshot.py --update PLAYER on a tree whose behaviour is known good",
                  file=sys.stderr)
            return 1
    faults = []
    seen = set()
    for r in play_all(player, jobs):
        name = r["name"]
        seen.add(name)
        if name not in want["sessions"]:
            faults.append(f"{name}: a session the committed digests do not have")
            continue
        got, was = digest(r), want["sessions"][name]
        for field in ("exit", "stderr", "trace", "shot_count", "shots", "files"):
            if got[field] != was.get(field):
                shown = lambda v: repr(v) if field in ("exit", "stderr", "shot_count") else v[:16]
                faults.append(f"{name}: {field} differs: {shown(got[field])} against {shown(was.get(field))}")
    faults += [f"{name}: in the committed digests but not played" for name in sorted(set(want["sessions"]) - seen)]
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} differences from {shown_path(digests)}. To see them frame by frame, "
              "snapshot both builds (tools/behaviour_snapshot.py PLAYER OUTDIR) and diff -r the folders; "
              "after a deliberate change, tools/behaviour_snapshot.py --update PLAYER", file=sys.stderr)
        return 1
    print(f"{len(seen)} sessions match {shown_path(digests)}")
    return 0


def main(argv):
    parser = argparse.ArgumentParser(prog="tools/behaviour_snapshot.py", usage="\n" + USAGE)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--check", action="store_true")
    mode.add_argument("--update", action="store_true")
    parser.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    parser.add_argument("--digests", type=Path, default=DIGESTS)
    parser.add_argument("player", nargs="?")
    parser.add_argument("outdir", nargs="?")
    args = parser.parse_args(argv)
    folder_mode = not (args.check or args.update)
    if not args.player or (folder_mode and not args.outdir) or (not folder_mode and args.outdir):
        print("usage:\n" + USAGE, file=sys.stderr)
        return 2
    player = os.path.abspath(args.player)
    if not os.access(player, os.X_OK):
        print(f"{args.player}: not an executable player", file=sys.stderr)
        return 2
    jobs = max(1, args.jobs)
    if args.check:
        return check(player, jobs, args.digests)
    if args.update:
        return update(player, jobs, args.digests)
    write_folder(player, Path(args.outdir), jobs)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
