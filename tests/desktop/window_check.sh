#!/bin/sh
# SPDX-License-Identifier: MIT
# The desktop window under a virtual X server: a 224 x 224 client area, the
# caption "Leapvista", its first position, and the close request that ends
# the program and writes the settings (--scale 1: the original window). Skips
# (77) when Xvfb is not installed.
set -u
exe="$1"
. "$(dirname "$0")/lib.sh"
need_tools Xvfb xdotool
home=$(mktemp -d)
xpid=""; ppid=""
trap 'kill $xpid $ppid 2>/dev/null; rm -rf "$home"' EXIT
start_display 1024x768x24 "$home"
# About three seconds of frames, then the close request --frames makes.
"$exe" --home "$home" --scale 1 --frames 120 >"$home/out.txt" 2>&1 &
ppid=$!
wait_window || fail "no window named Leapvista" "$home/out.txt"
geom=$(xdotool getwindowgeometry "$wid" | grep Geometry | awk '{print $2}')
[ "$geom" = "224x224" ] || fail "client area is $geom, not 224x224"
pos=$(xdotool getwindowgeometry "$wid" | grep Position | awk '{print $2}')
[ "$pos" = "474,312" ] || fail "first shown at $pos, not 474,312"
name=$(xdotool getwindowname "$wid")
[ "$name" = "Leapvista" ] || fail "caption is '$name'"
for i in $(seq 100); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the program did not end after the close request"
# Reaped and forgotten: pids wrap quickly, and the exit trap must not hit
# a process that took this one's number.
wait $ppid
ppid=""
[ -f "$home/system/config.dat" ] || fail "settings not written at close"
echo "window ok: $geom, '$name'"
