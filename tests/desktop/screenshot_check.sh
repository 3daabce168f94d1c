#!/bin/sh
# SPDX-License-Identifier: MIT
# F12 under a virtual X server: a compressed PNG (under 10 KB at 1x) with
# exactly the window's pixels, its name in the caption for two seconds and
# on stderr. Skips (77) without Xvfb, xdotool, xwininfo or ImageMagick. It
# waits for what it checks, never a fixed time, so that a loaded machine
# only makes it slower.
set -u
exe="$1"
game="$2"
. "$(dirname "$0")/lib.sh"
need_tools Xvfb xdotool xwininfo import compare identify
tmp=$(mktemp -d)
xpid=""
ppid=""
trap 'kill $xpid $ppid 2>/dev/null; rm -rf "$tmp"' EXIT
start_display 1024x768x24 "$tmp"
logs="$tmp/err.txt"
home="$tmp/home"
default_settings "$home"
# The game's title picture stands still, so the window holds one picture.
# Far more frames than the checks take on a loaded machine; the player is
# ended at the exit.
SDL_AUDIODRIVER=dummy "$exe" --scale 1 --home "$home" --frames 4000 "$game" >"$tmp/out.txt" 2>"$tmp/err.txt" &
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
# The title is shown once the window holds more than one colour and two
# looks at it agree.
shown=""
for i in $(seq 100); do
  import -window "$wid" "$tmp/look.png" 2>/dev/null
  if [ "$(identify -format %k "$tmp/look.png" 2>/dev/null)" -gt 1 ] 2>/dev/null &&
     [ -f "$tmp/last.png" ] && [ "$(compare -metric AE "$tmp/look.png" "$tmp/last.png" null: 2>&1)" = "0" ]; then
    shown=1
    break
  fi
  mv "$tmp/look.png" "$tmp/last.png" 2>/dev/null
  sleep 0.1
done
[ -n "$shown" ] || fail "the window never showed a still title"
title=$(caption)
ms() { echo $(( $(date +%s%N) / 1000000 )); }
xdotool windowfocus --sync "$wid" >/dev/null 2>&1
pressed=$(ms)
xdotool key F12
shot="$home/screenshots/leapvista-0001.png"
for i in $(seq 100); do [ -s "$shot" ] && break; sleep 0.1; done
[ -s "$shot" ] || fail "F12 wrote no screenshot"
named="$title - leapvista-0001.png"
for i in $(seq 100); do [ "$(caption)" = "$named" ] && break; sleep 0.05; done
[ "$(caption)" = "$named" ] || fail "the caption reads '$(caption)', not the shot's name"
import -window "$wid" "$tmp/window.png"
size=$(wc -c <"$shot")
[ "$size" -lt 10240 ] || fail "a 1x screenshot of $size bytes"
diff=$(compare -metric AE "$shot" "$tmp/window.png" null: 2>&1)
[ "$diff" = "0" ] || fail "the screenshot differs from the window in $diff pixels"
grep -qx "leapvista: screenshot $shot" "$tmp/err.txt" || fail "no stderr line names the shot"
# The name stays two seconds from the press (by the player's clock): the
# caption comes back no sooner, and within a loose bound.
for i in $(seq 300); do [ "$(caption)" = "$title" ] && break; sleep 0.05; done
back=$(( $(ms) - pressed ))
[ "$(caption)" = "$title" ] || fail "$back ms after the press the caption reads '$(caption)'"
[ "$back" -ge 1900 ] || fail "the caption came back $back ms after the press, before two seconds"
echo "screenshot ok: $size bytes"
