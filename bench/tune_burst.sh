#!/bin/sh
# A tune's burst against the frames: the demo game with its tune replaced by
# bursts of simultaneous events, played in the window (virtual X server,
# dummy audio) for 400 passes by each player given. Prints, per player and
# tune, the worst gap between two passes and the time of the 400 passes.
#   tune_burst.sh PLAYER [PLAYER ...]
# Tunes: "1M at 0" holds 1,000,000 events at its first instant (500,000
# notes struck and released); "64K x 20" holds 65,536 events at each of 20
# instants half a second apart.
set -eu
[ $# -gt 0 ] || { echo "usage: $0 PLAYER [PLAYER ...]" >&2; exit 2; }
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
disp=":$((50 + $$ % 400))"
Xvfb "$disp" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

python3 - "$work" <<'EOF'
import struct, sys
work = sys.argv[1]

def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))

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

for tune in burst-1m burst-64k; do
  for player in "$@"; do
    game="$work/$tune"
    rm -rf "$game" "$work/home"
    cp -r "$here/games/demo" "$game"
    cp "$work/$tune.mid" "$game/tune.mid"
    mkdir "$work/home"
    cp -r "$here/data/system" "$work/home/system"
    printf '%-9s %-48s ' "$tune" "$player"
    DISPLAY="$disp" SDL_AUDIODRIVER=dummy stdbuf -oL "$player" --home "$work/home" --seed 1 --frames 400 \
      --input "$game/win.txt" --trace - "$game/demo.lvd" 2>"$work/err.txt" | python3 -c "$timer"
    sed 's/^/    /' "$work/err.txt" | head -3
  done
done
