#!/bin/sh
# The desktop window under a virtual X server: a 224 x 224 client area, the
# caption "Leapvista", its first position, and the close request that ends
# the program and writes the settings (--scale 1: the original window). Skips
# (77) when Xvfb is not installed.
set -u
exe="$1"
command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb not installed: skipped"; exit 77; }
command -v xdotool >/dev/null 2>&1 || { echo "xdotool not installed: skipped"; exit 77; }
home=$(mktemp -d)
trap 'kill $xpid $ppid 2>/dev/null; rm -rf "$home"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_xvfb 1024x768x24 "$home" || exit 1
disp="$DISPLAY"
export DISPLAY="$disp"
for i in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
# About three seconds of frames, then the close request --frames makes.
SDL_AUDIODRIVER=dummy "$exe" --home "$home" --scale 1 --frames 120 >"$home/out.txt" 2>&1 &
ppid=$!
wid=""
for i in $(seq 100); do
  wid=$(xdotool search --name '^Leapvista$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "no window named Leapvista"; cat "$home/out.txt"; exit 1; }
geom=$(xdotool getwindowgeometry "$wid" | grep Geometry | awk '{print $2}')
[ "$geom" = "224x224" ] || { echo "client area is $geom, not 224x224"; exit 1; }
pos=$(xdotool getwindowgeometry "$wid" | grep Position | awk '{print $2}')
[ "$pos" = "474,312" ] || { echo "first shown at $pos, not 474,312"; exit 1; }
name=$(xdotool getwindowname "$wid")
[ "$name" = "Leapvista" ] || { echo "caption is '$name'"; exit 1; }
for i in $(seq 100); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
if kill -0 $ppid 2>/dev/null; then echo "the program did not end after the close request"; exit 1; fi
# Reaped and forgotten: pids wrap quickly, and the exit trap must not hit
# a process that took this one's number.
wait $ppid
ppid=""
[ -f "$home/system/config.dat" ] || { echo "settings not written at close"; exit 1; }
echo "window ok: $geom, '$name'"
