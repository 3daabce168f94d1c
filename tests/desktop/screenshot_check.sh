#!/bin/sh
# SPDX-License-Identifier: MIT
# F12 under a virtual X server: a compressed PNG (under 10 KB at 1x) with
# exactly the window's pixels, its name in the caption for two seconds and
# on stderr. Skips (77) without Xvfb, xdotool, xwininfo or ImageMagick.
set -u
exe="$1"
game="$2"
. "$(dirname "$0")/lib.sh"
need_tools Xvfb xdotool xwininfo import compare
tmp=$(mktemp -d)
xpid=""
ppid=""
trap 'kill $xpid $ppid 2>/dev/null; rm -rf "$tmp"' EXIT
start_display 1024x768x24 "$tmp"
logs="$tmp/err.txt"
home="$tmp/home"
default_settings "$home"
# The game's title picture stands still, so the window holds one picture.
SDL_AUDIODRIVER=dummy "$exe" --scale 1 --home "$home" --frames 240 "$game" >"$tmp/out.txt" 2>"$tmp/err.txt" &
ppid=$!
# (xdotool's search does not match the UTF-8 captions SDL sets.) xwininfo
# converts the UTF-8 name to the locale's charset: with no locale (LANG unset,
# as in a fresh container) it prints a conversion failure instead, so it
# runs in C.UTF-8, which glibc always has.
caption() { LC_ALL=C.UTF-8 xwininfo -id "$wid" 2>/dev/null | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p'; }
wid=""
for i in $(seq 100); do
  wid=$(LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | grep '"leapvista" "leapvista"' | awk '{print $1}' | head -n 1)
  [ -n "$wid" ] && [ -n "$(caption)" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "no player window"
sleep 0.5
title=$(caption)
xdotool windowfocus --sync "$wid" >/dev/null 2>&1
xdotool key F12
shot="$home/screenshots/leapvista-0001.png"
for i in $(seq 30); do [ -s "$shot" ] && break; sleep 0.1; done
[ -s "$shot" ] || fail "F12 wrote no screenshot"
sleep 0.3
[ "$(caption)" = "$title - leapvista-0001.png" ] || fail "the caption reads '$(caption)', not the shot's name"
import -window "$wid" "$tmp/window.png"
size=$(wc -c <"$shot")
[ "$size" -lt 10240 ] || fail "a 1x screenshot of $size bytes"
diff=$(compare -metric AE "$shot" "$tmp/window.png" null: 2>&1)
[ "$diff" = "0" ] || fail "the screenshot differs from the window in $diff pixels"
grep -qx "leapvista: screenshot $shot" "$tmp/err.txt" || fail "no stderr line names the shot"
sleep 2.2
[ "$(caption)" = "$title" ] || fail "after two seconds the caption reads '$(caption)'"
echo "screenshot ok: $size bytes"
