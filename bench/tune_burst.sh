#!/bin/sh
# SPDX-License-Identifier: MIT
# Hostile sounds against the frames: a bundled game with its tune or its
# jump sound replaced, played in the window (virtual X server, dummy audio)
# for 400 passes by each player given. Prints, per case and player, the
# worst gap between two passes, the time of the 400 passes and the peak
# memory of the process.
#   tune_burst.sh PLAYER [PLAYER ...]
# burst-1m: the demo's tune with 1,000,000 events at its first instant
# (500,000 notes struck and released); burst-64k: 65,536 events at each of
# 20 instants half a second apart; two-fmt: the sky game's jump sound an
# 8 MB wave whose first format chunk says 4 kHz 8-bit mono and its second
# 44.1 kHz 16-bit stereo.
set -eu
[ $# -gt 0 ] || { echo "usage: $0 PLAYER [PLAYER ...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
disp=":$((50 + $$ % 400))"
Xvfb "$disp" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

python3 - "$work" "$here/tools" <<'EOF'
import struct, sys
work = sys.argv[1]
sys.path.insert(0, sys.argv[2])
from assets.tunes import vlq  # the demo tunes' writer

def tune(path, bursts):
    track = bytearray()
    last = 0
    for tick, events in bursts:
        for i, ev in enumerate(events):
            track += vlq(tick - last if i == 0 else 0) + ev
            last = tick
    track += vlq(1920) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(track)) + track)

pair = [bytes([0x90, 60 + i % 24, 64]) if j == 0 else bytes([0x80, 60 + i % 24, 0]) for i in range(500000) for j in (0, 1)]
tune(work + "/burst-1m.mid", [(0, pair)])
burst = [bytes([0x90 | (i % 16), 36 + i % 48, 64 if (i // 16) % 2 == 0 else 0]) for i in range(65536)]
tune(work + "/burst-64k.mid", [(240 * k, burst) for k in range(20)])

def fmt(rate, channels, bits):
    align = channels * bits // 8
    return b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * align, align, bits)
n = 8 << 20
chunks = fmt(4000, 1, 8) + fmt(44100, 2, 16) + b"data" + struct.pack("<I", n) + b"\x80" * n
with open(work + "/two-fmt.wav", "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)
EOF

# Lines of the trace as they come, one a pass: the worst gap and the span.
timer='
import sys, time
stamps = []
for line in sys.stdin.buffer:
    stamps.append(time.monotonic())
gaps = [b - a for a, b in zip(stamps, stamps[1:])]
if len(stamps) < 2:
    print("no passes")
else:
    print(f"{len(stamps)} passes  worst gap {max(gaps) * 1000:8.1f} ms  total {stamps[-1] - stamps[0]:6.2f} s")
'

for case in burst-1m:demo:tune.mid:burst-1m.mid burst-64k:demo:tune.mid:burst-64k.mid \
            two-fmt:sky:jump.wav:two-fmt.wav; do
  IFS=: read -r name from target source <<END
$case
END
  for player in "$@"; do
    game="$work/$name"
    rm -rf "$game" "$work/home"
    cp -r "$here/games/$from" "$game"
    cp "$work/$source" "$game/$target"
    mkdir "$work/home"
    cp -r "$here/data/system" "$work/home/system"
    printf '%-9s %-48s ' "$name" "$player"
    DISPLAY="$disp" SDL_AUDIODRIVER=dummy /usr/bin/time -f '%M' -o "$work/peak.txt" stdbuf -oL "$player" \
      --home "$work/home" --seed 1 --frames 400 --input "$game/win.txt" --trace - "$game/$from.lvd" \
      2>"$work/err.txt" | python3 -c "$timer"
    echo "    peak $(( $(tail -1 "$work/peak.txt") / 1024 )) MB"
    sed 's/^/    /' "$work/err.txt" | head -3
  done
done
