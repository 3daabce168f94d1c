#!/bin/sh
# A second launch while a desktop player runs: with a game file it hands the
# game to the running player, which opens it at its next title pass, and
# ends at once without touching the files it was given; without one it
# says in a box that Leapvista is already running. A headless player takes
# no game from a launch. Skips (77) without Xvfb or xdotool.
set -u
exe="$1"
games="$2"
for tool in Xvfb xdotool xwininfo python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
home="$work/home"
mkdir -p "$home/system" "$work/run"
printf '#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n' >"$home/system/config.dat"
cp -r "$games/demo" "$work/demo"
xpid=""; ppid=""; spid=""
trap 'kill -9 $spid 2>/dev/null; kill $ppid $xpid 2>/dev/null; rm -rf "$work"' EXIT
. "$(dirname "$0")/xvfb.sh"
start_xvfb 1024x768x24 "$work" || exit 1
disp="$DISPLAY"
export DISPLAY="$disp" SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
unset WAYLAND_DISPLAY
for i in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

fail() { echo "FAIL: $*"; for f in "$work"/*.err; do echo "== $f"; cat "$f"; done; exit 1; }
# SDL's boxes name themselves in UTF-8 only, which xdotool's name search
# does not read: they are found by xwininfo.
wait_box() {
  for i in $(seq 100); do
    w=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$1\"" | awk '{print $1}' | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
close_box() {
  xdotool windowfocus "$1" 2>/dev/null
  xdotool key Return
}
wait_window() {
  for i in $(seq 100); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}

# 1. The first player runs with no game; the second names one by a path
# relative to its own working folder.
"$exe" --home "$home" --scale 1 --seed 3 --frames 160 --trace "$work/first.jsonl" 2>"$work/first.err" &
ppid=$!
wait_window '^Leapvista$' >/dev/null || fail "no first window"
(cd "$work" && "$exe" --home "$home" --trace "$work/run/second.jsonl" --record "$work/run/second.txt" \
  --shots "$work/run/shots" ./demo/demo.lvd) 2>"$work/second.err"
status=$?
[ $status = 0 ] || fail "second launch exit status $status"
grep -q "Leapvista is already running (it holds the lock $home/leapvista.lock): ./demo/demo.lvd opens there" \
  "$work/second.err" || fail "second launch line"
[ -z "$(ls -A "$work/run")" ] || fail "the second launch created $(ls -A "$work/run")"
for i in $(seq 100); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
wait $ppid || fail "first player failed"
ppid=""
python3 - "$work/first.jsonl" "\"$work/demo/tune.mid\"" <<'PY' || fail "the first player did not open the game"
import json, sys
passes = [json.loads(l) for l in open(sys.argv[1])]
first = next(i for i, p in enumerate(passes) if p["loaded"] == 1)
p = passes[first]
assert first > 0 and passes[first - 1]["loaded"] == 0
assert p["call"] == 1 and p["scene"] == 1 and p["cursor"] == 0, p
assert any(sys.argv[2] in c for c in p["mci"]), p["mci"]
assert all(q["loaded"] == 1 for q in passes[first:])
PY

# 2. No game named: a box says so, the launch ends when it is closed.
"$exe" --home "$home" --scale 1 --frames 200 2>"$work/first2.err" &
ppid=$!
wait_window '^Leapvista$' >/dev/null || fail "no first window"
SDL_NO_SIGNAL_HANDLERS=1 "$exe" --home "$home" 2>"$work/second2.err" &
spid=$!
box=$(wait_box 'Leapvista: already running') || fail "no box from the second launch"
close_box "$box"
for i in $(seq 50); do kill -0 $spid 2>/dev/null || break; sleep 0.1; done
kill -0 $spid 2>/dev/null && fail "the second launch did not end with its box"
wait $spid; spid=""
[ "$(cat "$work/second2.err")" = "leapvista: Leapvista is already running (it holds the lock $home/leapvista.lock)" ] \
  || fail "second launch line without a game"
kill $ppid; wait $ppid; ppid=""

# 3. A headless player takes no games from launches.
"$exe" --headless --realtime --home "$home" --frames 60 --trace "$work/headless.jsonl" 2>"$work/headless.err" &
ppid=$!
for i in $(seq 100); do [ -s "$work/headless.jsonl" ] && break; sleep 0.05; done
SDL_NO_SIGNAL_HANDLERS=1 "$exe" --home "$home" "$work/demo/demo.lvd" 2>"$work/second3.err" &
spid=$!
box=$(wait_box 'Leapvista: already running') || fail "no box when the game cannot be passed"
close_box "$box"
wait $spid; spid=""
grep -q "is not passed to it (it takes no games from other launches)" "$work/second3.err" || fail "headless hand-over line"
wait $ppid; ppid=""
grep -q '"loaded":1' "$work/headless.jsonl" && fail "a headless player opened a passed game"
echo "second launch: game handed over, box without a game, none to a headless player"
