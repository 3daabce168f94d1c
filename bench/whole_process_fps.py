#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Whole-process frames per second of headless play, two builds side by side.

The map is play_bench's: 200 x 30 cells, walled, a floor every fifth row,
50 flyers and 100 walkers. Each build runs `--headless --frames LONG` and
`--frames SHORT` on it; the difference of the two wall times is the cost of
LONG - SHORT frames of play without the start-up and the load (LONG stays
within the stage's time, about 30,000 frames). Builds take turns,
run by run, so a drift of the machine's speed falls on both alike; the
figure is the median of the rounds, and the ratio is taken round by round.

With --shots the client area is composed every pass, as a window shows
it (a shots folder is given, but only a frame never reached is written).

With --walk PASSES the map is the largest, 1023 x 1024 cells, open, with
50 flyers crossing it and the hero walking to and fro along its floor
(Space tapped now and then, which also starts the stage again after a
miss). Each run is PASSES passes; besides the passes per second it gives
the peak resident memory and the peak size of the view buffer's spill
file (the unlinked file the process holds open, sampled every 50 ms).

    bench/whole_process_fps.py [--rounds 5] [--long N] [--short N] [--shots] PLAYER [PLAYER_BEFORE]
    bench/whole_process_fps.py --walk PASSES [--rounds 1] PLAYER [PLAYER_BEFORE]
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time


def write_sheet(path):
    w, h = 800, 288
    row = w * 3
    px = bytearray(row * h)
    for y in range(h):
        for x in range(w):
            i = y * row + x * 3
            b, g, r = (x * 7) & 255, (y * 5) & 255, ((x // 32) * 20) & 255
            cell, cx, cy = x // 32, x % 32 - 16, y % 32 - 16
            if cell <= 10 and y < 64:
                opaque = cx * cx + cy * cy <= 13 * 13
                if y < 32 and not opaque:
                    b = g = r = 0
                if y >= 32:
                    b = g = r = 0 if opaque else 255
            px[i:i + 3] = bytes((b, g, r))
    head = b"BM" + struct.pack("<IIIIiiHHIIiiII", 54 + len(px), 0, 54, 40, w, h, 1, 24, 0, len(px), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(head)
        for y in range(h - 1, -1, -1):
            f.write(px[y * row:(y + 1) * row])


def write_game(folder):
    cols, rows = 200, 30
    m = [[0] * cols for _ in range(rows)]
    for r in range(rows):
        for c in range(cols):
            if r in (0, rows - 1) or c in (0, cols - 1) or (r % 5 == 0 and c % 13 != 0):
                m[r][c] = 2
    walkers = flyers = 0
    for r in range(1, rows - 1):
        for c in range(3, cols - 3, 8):
            if walkers < 100 and r % 5 == 4 and m[r][c] == 0:
                m[r][c] = 5
                walkers += 1
    for r in range(2, rows - 1, 5):
        for c in range(7, cols - 3, 19):
            if flyers < 50 and m[r][c] == 0:
                m[r][c] = 4
                flyers += 1
    m[24][100] = 1
    text = '"Bench","note",sheet.bmp,30000,4,%d,%d,j.wav,s.wav,c.wav,m.wav,null.mid\r\n' % (rows, cols)
    text += "".join("".join("%2d" % v for v in row) + "\r\n" for row in m)
    with open(os.path.join(folder, "bench.lvd"), "wb") as f:
        f.write(text.encode("ascii"))
    write_sheet(os.path.join(folder, "sheet.bmp"))
    return os.path.join(folder, "bench.lvd")


def write_walk(folder):
    cols, rows = 1023, 1024
    m = [[0] * cols for _ in range(rows)]
    for r in range(rows):
        for c in range(cols):
            if r in (0, rows - 1) or c in (0, cols - 1):
                m[r][c] = 2
    flyers = 0
    for k in range(50):
        r, c = 2 + (k * 97) % (rows - 40), 5 + (k * 389) % (cols - 10)
        if m[r][c] == 0:
            m[r][c] = 4
            flyers += 1
    m[rows - 2][3] = 1
    text = '"Walk","note",sheet.bmp,32000,4,%d,%d,j.wav,s.wav,c.wav,m.wav,null.mid\r\n' % (rows, cols)
    text += "".join("".join("%2d" % v for v in row) + "\r\n" for row in m)
    with open(os.path.join(folder, "walk.lvd"), "wb") as f:
        f.write(text.encode("ascii"))
    write_sheet(os.path.join(folder, "sheet.bmp"))
    return os.path.join(folder, "walk.lvd")


def walk_keys(path, passes):
    # Right for 6,000 frames, then Left as long; Space tapped every 400.
    lines = ["0"]
    for f in range(101, passes + 200, 400):
        right = (f - 101) // 6000 % 2 == 0
        lines.append("%d Space %s" % (f, "Right" if right else "Left"))
        lines.append("%d %s" % (f + 1, "Right" if right else "Left"))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def spill_bytes(pid):
    """The largest unlinked regular file the process holds open, in bytes."""
    best = 0
    try:
        fds = os.listdir("/proc/%d/fd" % pid)
    except OSError:
        return 0
    for fd in fds:
        link = "/proc/%d/fd/%s" % (pid, fd)
        try:
            if not os.readlink(link).endswith("(deleted)"):
                continue
            st = os.stat(link)
        except OSError:
            continue
        best = max(best, st.st_blocks * 512)
    return best


def run(player, home, game, keys, frames, shots=None, watch=False):
    args = [player, "--headless", "--home", home, "--seed", "1", "--input", keys, "--frames", str(frames)]
    if shots:
        args += ["--shots", shots, "--shot-frames", "999999999"]
    t0 = time.perf_counter()
    p = subprocess.Popen(args + [game], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    spill = 0
    while True:
        pid, status, usage = os.wait4(p.pid, os.WNOHANG if watch else 0)
        if pid:
            break
        spill = max(spill, spill_bytes(p.pid))
        time.sleep(0.05)
    elapsed = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        raise SystemExit("%s exited with %d" % (player, p.returncode))
    return elapsed, usage.ru_maxrss / 1024.0, spill / 1048576.0


def walk(a, tmp, home):
    game = write_walk(tmp)
    keys = os.path.join(tmp, "walk.txt")
    walk_keys(keys, a.walk)
    got = {p: [] for p in a.players}
    for _ in range(a.rounds):
        for p in a.players:
            got[p].append(run(p, home, game, keys, a.walk, watch=True))
    print("the 1023 x 1024 open map walked, %d passes (median of %d rounds):" % (a.walk, a.rounds))
    print("  passes/s  peak MiB  spill MiB")
    for p in a.players:
        t = statistics.median(r[0] for r in got[p])
        print("  %8.0f  %8.1f  %9.1f  %s" % (a.walk / t, statistics.median(r[1] for r in got[p]),
                                            statistics.median(r[2] for r in got[p]), p))
    if len(a.players) == 2:
        ratios = [y[0] / x[0] for x, y in zip(got[a.players[0]], got[a.players[1]])]
        print("  speed ratio, round by round: median %.2f (%s)" %
              (statistics.median(ratios), ", ".join("%.2f" % r for r in ratios)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--long", type=int, default=25000)
    ap.add_argument("--short", type=int, default=1000)
    ap.add_argument("--shots", action="store_true")
    ap.add_argument("--walk", type=int, default=0)
    ap.add_argument("players", nargs="+")
    a = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="lv-fps-") as tmp:
        home = os.path.join(tmp, "home")
        os.makedirs(os.path.join(home, "system"))
        with open(os.path.join(home, "system", "config.dat"), "wb") as f:
            f.write(b"#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n")
        if a.walk:
            return walk(a, tmp, home)
        game = write_game(tmp)
        shots = os.path.join(tmp, "shots") if a.shots else None
        # Space starts the stage; its 30000 time units last about 30000 frames.
        keys = os.path.join(tmp, "keys.txt")
        with open(keys, "w") as f:
            f.write("0\n101 Space\n102\n")
        fps = {p: [] for p in a.players}
        for _ in range(a.rounds):
            for p in a.players:
                long_s = run(p, home, game, keys, a.long, shots)[0]
                short_s = run(p, home, game, keys, a.short, shots)[0]
                fps[p].append((a.long - a.short) / (long_s - short_s))
        print("frames/s of headless play, the 200 x 30 map, 50 flyers and 100 walkers%s "
              "(%d - %d frames, median of %d rounds):" %
              (", the client composed every pass" if a.shots else "", a.long, a.short, a.rounds))
        for p in a.players:
            print("  %8.0f  %s" % (statistics.median(fps[p]), p))
        if len(a.players) == 2:
            ratios = [x / y for x, y in zip(fps[a.players[0]], fps[a.players[1]])]
            print("  ratio, round by round: median %.2f (%s)" %
                  (statistics.median(ratios), ", ".join("%.2f" % r for r in ratios)))


if __name__ == "__main__":
    sys.exit(main())
