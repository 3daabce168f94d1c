#!/bin/sh
# SPDX-License-Identifier: MIT
# The window on a 1280 x 1024 screen under a window manager: it opens at the
# largest whole scale that fits three quarters of the screen, centred and
# wholly on screen; --scale 6 is clamped; a larger window draws the view at
# the new whole scale, letterboxed in black; the last scale and fullscreen
# come back on the next run; config.dat keeps its bytes; an ordinary run
# prints nothing on stderr, and only our lines when it picks its own audio
# driver. Skips (77) without Xvfb, openbox or xdotool.
set -u
exe="$1"
. "$(dirname "$0")/lib.sh"
need_tools Xvfb openbox xdotool xwininfo import python3
work=$(mktemp -d)
home="$work/home"
default_settings "$home" '#FALSE#,#TRUE#,90,88,37,39,40,38,81,82'
cp "$home/system/config.dat" "$work/config.orig"
xpid=""; wpid=""; ppid=""
trap 'kill $ppid $wpid $xpid 2>/dev/null; rm -rf "$work"' EXIT
start_display 1280x1024x24 "$work"
logs="$work/err"
openbox --sm-disable >/dev/null 2>&1 &
wpid=$!
for i in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done


# Starts the player (extra arguments), waits for its window to be placed by
# the window manager (its frame set, two looks at its geometry alike) and
# sets $wid. The player runs until finish closes it: no frame count to
# outlast on a loaded machine.
start() {
  "$exe" --home "$home" --frames 100000 "$@" >/dev/null 2>"$work/err" &
  ppid=$!
  wait_window || fail "no window named Leapvista"
  last=""
  for i in $(seq 100); do
    now=$(geometry)
    xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && [ "$now" = "$last" ] && return 0
    last="$now"
    sleep 0.1
  done
  fail "the window manager did not place the window"
}
# Closes the player as the window manager's close button would (SIGTERM is
# SDL's quit request: the settings and the window's size are written).
finish() {
  kill $ppid
  for i in $(seq 150); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
  kill -0 $ppid 2>/dev/null && fail "the player did not end"
  wait $ppid || fail "the player's exit status after a close"
  ppid=""
}
# Waits up to five seconds for the client area to be "W H".
settle_size() {
  for i in $(seq 50); do
    set -- "$1" $(geometry)
    [ "$1" = "$2 $3" ] && return 0
    sleep 0.1
  done
}
# view_check, given a few tries: a busy machine redraws a resized window
# late.
view_settles() {
  for i in $(seq 10); do
    r=$(view_check "$1")
    [ "$r" = ok ] && break
    sleep 0.5
  done
  echo "$r"
}
# "W H X Y" of the client area, X and Y on the screen.
geometry() {
  xwininfo -id "$wid" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print w, h, x, y}'
}
# The window's pixels: the black margins' sizes and whether every scale x
# scale block of the view is one colour.
view_check() {
  geometry >"$work/geom"
  timeout 10 import -window "$wid" -depth 8 "rgb:$work/shot.rgb" 2>/dev/null || fail "cannot capture the window"
  python3 - "$work/shot.rgb" "$1" $(cat "$work/geom") <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
scale = int(sys.argv[2]); w, h = int(sys.argv[3]), int(sys.argv[4])
px = lambda x, y: data[3 * (y * w + x): 3 * (y * w + x) + 3]
side = 224 * scale
left, top = (w - side) // 2, (h - side) // 2
black = bytes(3)
margins = all(px(x, y) == black for y in (0, h - 1, top - 1) if 0 <= y < h for x in range(w)) if top > 0 else True
margins = margins and all(px(x, y) == black for x in (left - 1,) if x >= 0 for y in range(h))
blocks = all(px(left + bx * scale + dx, top + by * scale + dy) == px(left + bx * scale, top + by * scale)
             for by in range(0, 224, 7) for bx in range(0, 224, 7) for dy in range(scale) for dx in range(scale))
lit = sum(px(left + x, top + y) != black for y in range(0, side, 9) for x in range(0, side, 9))
print("ok" if margins and blocks and lit > 100 else "bad margins=%s blocks=%s lit=%d" % (margins, blocks, lit))
PY
}

# 1. No scale given, nothing remembered: scale 3 (672) on 1280 x 1024,
# centred, on screen. Nothing on stderr.
start
set -- $(geometry)
[ "$1 $2" = "672 672" ] || fail "default window is $1 x $2, not 672 x 672"
[ "$3" -ge 0 ] && [ "$4" -ge 0 ] && [ $(($3 + $1)) -le 1280 ] && [ $(($4 + $2)) -le 1024 ] || fail "off screen at $3,$4"
dx=$(($3 + $1 / 2 - 640)); dy=$(($4 + $2 / 2 - 512))
[ ${dx#-} -le 40 ] && [ ${dy#-} -le 40 ] || fail "not centred: centre off by $dx,$dy"
r=$(view_settles 3); [ "$r" = ok ] || fail "scale 3 view: $r"
finish
[ -s "$work/err" ] && fail "an ordinary run wrote to stderr"
grep -qx 'scale 3' "$home/system/window.txt" || fail "scale 3 not remembered"

# 2. --scale 6 does not fit 1024 rows with a frame: clamped to 4, said once.
start --scale 6
set -- $(geometry)
[ "$1 $2" = "896 896" ] || fail "--scale 6 gave $1 x $2, not 896 x 896"
finish
[ "$(grep -c 'scale 6 does not fit' "$work/err")" = 1 ] || fail "no clamp line"

# 3. Made larger by hand: drawn at scale 4 in a 1000 x 1000 window,
# letterboxed; remembered as 4.
rm -f "$home/system/window.txt"
start --scale 2
xdotool windowsize "$wid" 1000 1000
settle_size "1000 1000"
set -- $(geometry)
[ "$1 $2" = "1000 1000" ] || fail "window not resized: $1 x $2"
r=$(view_settles 4); [ "$r" = ok ] || fail "resized view: $r"
finish
grep -qx 'scale 4' "$home/system/window.txt" || fail "resized scale not remembered: $(cat "$home/system/window.txt")"

# 4. The next run opens at the remembered scale; F11 makes it fullscreen,
# which the run after that remembers.
start
set -- $(geometry)
[ "$1 $2" = "896 896" ] || fail "remembered scale 4 gave $1 x $2"
timeout 5 xdotool windowactivate --sync "$wid" >/dev/null 2>&1
xdotool key --window "$wid" F11
settle_size "1280 1024"
set -- $(geometry)
[ "$1 $2" = "1280 1024" ] || fail "F11 gave $1 x $2"
finish
grep -qx 'fullscreen 1' "$home/system/window.txt" || fail "fullscreen not remembered"
start
set -- $(geometry)
[ "$1 $2" = "1280 1024" ] || fail "remembered fullscreen gave $1 x $2"
r=$(view_settles 4); [ "$r" = ok ] || fail "fullscreen view: $r"
finish

# 5. Sound left to the player's own choice of drivers: whatever the machine
# has, stderr holds only our lines (no ALSA lines without a sound card).
(unset SDL_AUDIODRIVER; "$exe" --home "$home" --frames 10 >/dev/null 2>"$work/err") || fail "run without a named audio driver"
grep -v '^leapvista: ' "$work/err" && fail "lines that are not ours on stderr"

cmp -s "$home/system/config.dat" "$work/config.orig" || fail "config.dat changed"
echo "window fits: default 3, clamp 6 -> 4, resize to 4, remembered scale and fullscreen"
