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

    bench/whole_process_fps.py [--rounds 5] [--long N] [--short N] PLAYER [PLAYER_BEFORE]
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


def run(player, home, game, keys, frames):
    t0 = time.perf_counter()
    subprocess.run([player, "--headless", "--home", home, "--seed", "1", "--input", keys, "--frames", str(frames), game],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - t0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--long", type=int, default=25000)
    ap.add_argument("--short", type=int, default=1000)
    ap.add_argument("players", nargs="+")
    a = ap.parse_args()
    with tempfile.TemporaryDirectory(prefix="lv-fps-") as tmp:
        home = os.path.join(tmp, "home")
        os.makedirs(os.path.join(home, "system"))
        with open(os.path.join(home, "system", "config.dat"), "wb") as f:
            f.write(b"#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n")
        game = write_game(tmp)
        # Space starts the stage; its 30000 time units last about 30000 frames.
        keys = os.path.join(tmp, "keys.txt")
        with open(keys, "w") as f:
            f.write("0\n101 Space\n102\n")
        fps = {p: [] for p in a.players}
        for _ in range(a.rounds):
            for p in a.players:
                long_s = run(p, home, game, keys, a.long)
                short_s = run(p, home, game, keys, a.short)
                fps[p].append((a.long - a.short) / (long_s - short_s))
        print("frames/s of headless play, the 200 x 30 map, 50 flyers and 100 walkers "
              "(%d - %d frames, median of %d rounds):" % (a.long, a.short, a.rounds))
        for p in a.players:
            print("  %8.0f  %s" % (statistics.median(fps[p]), p))
        if len(a.players) == 2:
            ratios = [x / y for x, y in zip(fps[a.players[0]], fps[a.players[1]])]
            print("  ratio, round by round: median %.2f (%s)" %
                  (statistics.median(ratios), ", ".join("%.2f" % r for r in ratios)))


if __name__ == "__main__":
    sys.exit(main())
