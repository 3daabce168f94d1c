#!/bin/sh
# SPDX-License-Identifier: MIT
# Regenerates the screenshots in docs/: for each bundled game, one frame of
# its title menu and one frame of play, taken from a headless run of the
# game's winning script (games/GAME/win.txt) with the seed that script names.
#
#   tools/make_docs_shots.sh [PLAYER]
#
# PLAYER defaults to build/release/leapvista (build it first:
# cmake --preset release && cmake --build --preset release).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
player=${1:-$root/build/release/leapvista}
if [ ! -x "$player" ]; then
  echo "make_docs_shots: $player: no player built; run: cmake --build --preset release" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# A home of its own, so no settings or save file of the user's is read or
# written. A game on the command line is only taken when a settings file
# exists; this is the default line.
mkdir -p "$work/home/system"
printf '#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n' > "$work/home/system/config.dat"

# The player writes its shots uncompressed; the committed copies are
# re-encoded losslessly (per-row filters, deflate at level 9) to stay small.
pack() {
  python3 - "$1" "$2" <<'PY'
import struct, sys, zlib

src, dst = sys.argv[1], sys.argv[2]
data = open(src, "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", src + ": not a PNG"
pos, chunks = 8, []
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    chunks.append((kind, data[pos + 8:pos + 8 + n]))
    pos += 12 + n
ihdr = dict(chunks)[b"IHDR"]
w, h, depth, ctype = struct.unpack(">IIBB", ihdr[:10])
assert (depth, ctype) == (8, 2) and ihdr[12] == 0, src + ": expected 8-bit RGB, not interlaced"
raw = zlib.decompress(b"".join(c for k, c in chunks if k == b"IDAT"))
bpp, stride = 3, w * 3

def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)

rows, prev = [], bytearray(stride)
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        line[i] = (line[i] + (0, a, b, (a + b) // 2, paeth(a, b, c))[f]) & 255
    rows.append(line)
    prev = line

out, prev = bytearray(), bytearray(stride)
for line in rows:
    best = None
    for f in range(5):
        enc = bytearray([f])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            enc.append((line[i] - (0, a, b, (a + b) // 2, paeth(a, b, c))[f]) & 255)
        cost = sum(v if v < 128 else 256 - v for v in enc[1:])
        if best is None or cost < best[0]:
            best = (cost, enc)
    out += best[1]
    prev = line

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

png = data[:8] + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(out), 9)) + chunk(b"IEND", b"")
open(dst, "wb").write(png)
PY
}

# game  file  title-frame  play-frame
shoot() {
  game=$1 file=$2 title=$3 play=$4
  script=$root/games/$game/win.txt
  seed=$(head -n 1 "$script" | sed -n 's/.*--seed \([0-9][0-9]*\).*/\1/p')
  if [ -z "$seed" ]; then
    echo "make_docs_shots: $script:1: no --seed on the first line" >&2
    exit 1
  fi
  shots=$work/$game
  mkdir -p "$shots"
  "$player" --headless --home "$work/home" --seed "$seed" --input "$script" \
    --shots "$shots" --shot-frames "$title,$play" "$root/games/$game/$file"
  for pair in "$title:title" "$play:play"; do
    frame=${pair%%:*} name=${pair##*:}
    png=$shots/$(printf '%06d' "$frame").png
    if [ ! -f "$png" ]; then
      echo "make_docs_shots: $game: frame $frame was not shown" >&2
      exit 1
    fi
    pack "$png" "$root/docs/$game-$name.png"
    echo "docs/$game-$name.png"
  done
}

mkdir -p "$root/docs"
shoot demo demo.lvd 105 636
shoot sky sky.lvd 105 562
shoot skin skin.lvd 105 449
