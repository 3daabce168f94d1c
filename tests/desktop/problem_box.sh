#!/bin/sh
# SPDX-License-Identifier: MIT
# A game that fails to load on the desktop shows its reason in a box of its
# own above the window (and on stderr); the player goes on when it is
# closed. The headless run of the same game writes the line only: no box in
# its trace. A screenshot that cannot be written is told once. Skips (77)
# without Xvfb, xdotool or xwininfo. It waits for the windows it checks; the
# only fixed waits are those that show something does not happen.
set -u
exe="$1"
games="$2"
. "$(dirname "$0")/lib.sh"
need_tools Xvfb xdotool xwininfo python3
work=$(mktemp -d)
home="$work/home"
default_settings "$home"
# The demo game cut off inside its map.
cp -r "$games/demo" "$work/broken"
head -c 300 "$games/demo/demo.lvd" >"$work/broken/demo.lvd"
xpid=""; ppid=""
trap 'kill -9 $ppid 2>/dev/null; kill $xpid 2>/dev/null; rm -rf "$work"' EXIT
start_display 1024x768x24 "$work"
logs="$work/err $work/herr"

SDL_NO_SIGNAL_HANDLERS=1 "$exe" --home "$home" --scale 1 --frames 40 "$work/broken/demo.lvd" 2>"$work/err" &
ppid=$!
box=""
for i in $(seq 100); do
  box=$(xwininfo -root -tree 2>/dev/null | grep -F '"Leapvista: a problem"' | awk '{print $1}' | head -n 1)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no problem box"
xwininfo -id "$box" | grep -q 'IsViewable' || fail "the box is not on screen"
xdotool search --onlyvisible --name '^Leapvista$' >/dev/null 2>&1 || fail "the game window is not shown under the box"
# Longer than its 40 frames (1 s) would take if the box did not hold it.
sleep 1.5
kill -0 $ppid 2>/dev/null || fail "the player did not wait for the box"
xdotool windowfocus "$box" 2>/dev/null
xdotool key Return
for i in $(seq 100); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
kill -0 $ppid 2>/dev/null && fail "the player did not go on after the box"
wait $ppid || fail "the player's exit status"
ppid=""
line=$(cat "$work/err")
case "$line" in
  "leapvista: $work/broken/demo.lvd:"*) ;;
  *) fail "stderr is not the one load line: $line" ;;
esac
[ "$(wc -l <"$work/err")" = 1 ] || fail "more than one line on stderr"

"$exe" --headless --home "$home" --seed 1 --frames 20 --trace "$work/t.jsonl" "$work/broken/demo.lvd" 2>"$work/herr" \
  || fail "headless exit status"
[ "$(cat "$work/herr")" = "$line" ] || fail "headless line differs: $(cat "$work/herr")"
python3 - "$work/t.jsonl" <<'PY' || fail "the headless trace shows a box"
import json, sys
passes = [json.loads(l) for l in open(sys.argv[1])]
assert len(passes) == 20 and passes[0]["f"] == 100
assert all(p["boxes"] == [] and p["loaded"] == 0 for p in passes)
PY

# A screenshot folder that cannot be made (a file stands there): the first
# F12 shows the reason, the next ones add nothing until a shot succeeds.
home2="$work/home2"
mkdir -p "$home2/system"
cp "$home/system/config.dat" "$home2/system/"
echo "a file" >"$home2/screenshots"
# Far more frames than the checks take on a loaded machine; it is ended
# after them.
SDL_NO_SIGNAL_HANDLERS=1 "$exe" --home "$home2" --scale 1 --frames 8000 2>"$work/err" &
ppid=$!
wid=""
for i in $(seq 100); do
  wid=$(xdotool search --onlyvisible --name '^Leapvista$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "no window"
boxes() { xwininfo -root -tree 2>/dev/null | grep -F '"Leapvista: a problem"' | awk '{print $1}'; }
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key F12
box=""
for i in $(seq 100); do box=$(boxes | head -n 1); [ -n "$box" ] && break; sleep 0.1; done
[ -n "$box" ] || fail "no box for the screenshot"
xdotool windowfocus "$box" 2>/dev/null
xdotool key Return
for i in $(seq 50); do [ -z "$(boxes)" ] && break; sleep 0.1; done
[ -z "$(boxes)" ] || fail "the screenshot box did not close"
xdotool windowfocus --sync "$wid" 2>/dev/null
xdotool key --delay 200 F12 F12
sleep 1.5
[ -z "$(boxes)" ] || fail "a second box for the same folder"
kill -0 $ppid 2>/dev/null || fail "the player ended before the last presses"
{ kill $ppid; wait $ppid; } 2>/dev/null
ppid=""
[ "$(grep -c "^leapvista: cannot write a screenshot in $home2/screenshots: Not a directory$" "$work/err")" = 1 ] \
  || fail "not one screenshot line: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" = 1 ] || fail "other lines on stderr: $(cat "$work/err")"
echo "failed load: box shown and closed, one stderr line, no box in the headless trace; one box for a screenshot folder"
