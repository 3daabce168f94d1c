#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Records what a player build does, so that two builds can be compared.

  tools/behaviour_snapshot.py PLAYER OUTDIR

For each bundled game's winning script at seeds 1, 2 and 77, for 20 sessions
of 3,000 passes of random keys (seeds 1000 to 1019) and for the hostile test
games, OUTDIR gets the trace, stderr, the exit status and a digest of every
shot. Two builds that behave alike give folders that `diff -r` finds equal.
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
KEYS = ["Left", "Right", "Up", "Down", "Space", "Q", "R", "Escape", "Enter"]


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


def run(player, out, name, game, script_text, seed, frames, extra=()):
    home = Path(tempfile.mkdtemp(prefix="lv-snap-"))
    try:
        shutil.copytree(ROOT / "data" / "system", home / "system")
        script = home / "input.txt"
        script.write_text(script_text)
        shots = home / "shots"
        shots.mkdir()
        cmd = [player, "--headless", "--home", str(home), "--seed", str(seed), "--frames", str(frames),
               "--input", str(script), "--trace", str(out / f"{name}.trace"), "--shots", str(shots), *extra]
        if game:
            cmd.append(str(game))
        p = subprocess.run(cmd, cwd=ROOT, capture_output=True, timeout=600)
        # Paths of the temporary home differ between runs; the rest is compared as bytes.
        err = p.stderr.replace(str(home).encode(), b"HOME")
        (out / f"{name}.stderr").write_bytes(err + f"exit {p.returncode}\n".encode())
        with open(out / f"{name}.shots", "w") as f:
            for shot in sorted(shots.iterdir()):
                f.write(f"{shot.name} {hashlib.sha256(shot.read_bytes()).hexdigest()}\n")
        saves = sorted(p.name for p in home.iterdir() if p.suffix == ".sav")
        (out / f"{name}.files").write_text("\n".join(saves) + "\n" + (home / "system" / "config.dat").read_bytes().hex() + "\n")
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    player, out = os.path.abspath(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    games = sorted((ROOT / "games").glob("*/*.lvd"))
    for game in games:
        for seed in (1, 2, 77):
            run(player, out, f"win-{game.stem}-{seed}", game, (game.parent / "win.txt").read_text(), seed, 2500)
    for i, seed in enumerate(range(1000, 1020)):
        game = games[i % len(games)]
        run(player, out, f"random-{seed}", game, random_script(seed, 3000), seed, 3000)
    for game in sorted((ROOT / "tests" / "data" / "hostile").glob("*.lvd")):
        run(player, out, f"hostile-{game.stem}", game, "100\n", 1, 150)


if __name__ == "__main__":
    main()
