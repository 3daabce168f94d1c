#!/bin/sh
# SPDX-License-Identifier: MIT
# A second launch while a desktop player runs opens no window: with a game
# file it hands the game to the running player, which opens it at its next
# title pass; without one it raises the running window; either way it ends
# at once without touching the files it was given. A launch during the
# first one's start-up is served too. Only a failed hand-over shows a box.
# A headless player takes no game from a launch. Skips (77) without Xvfb or
# xdotool.
set -u
exe="$1"
games="$2"
. "$(dirname "$0")/lib.sh"
need_tools Xvfb xdotool xwininfo python3
work=$(mktemp -d)
home="$work/home"
mkdir -p "$work/run"
default_settings "$home"
cp -r "$games/demo" "$work/demo"
xpid=""; ppid=""; spid=""; opid=""
trap 'kill -9 $spid 2>/dev/null; kill $ppid $opid $xpid 2>/dev/null; rm -rf "$work"' EXIT
start_display 1024x768x24 "$work"

logs="$work/*.err"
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
# Return on the box, again until it goes: a key that arrives before the box
# reads its events is lost.
close_box() {
  for try in 1 2 3 4 5; do
    xdotool windowfocus --sync "$1" >/dev/null 2>&1
    xdotool key Return
    for i in $(seq 10); do xwininfo -id "$1" >/dev/null 2>&1 || return 0; sleep 0.05; done
  done
  return 1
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
# It runs far longer than the checks take, and is closed once the game it
# was handed shows in its caption.
"$exe" --home "$home" --scale 1 --seed 3 --frames 4000 --trace "$work/first.jsonl" 2>"$work/first.err" &
ppid=$!
firstwin=$(wait_window '^Leapvista$') || fail "no first window"
# Past the first frames: in pass 2 the title's gate happens to read as a
# released decide key (its reset stored FrameCount 1), so a game arriving
# then starts at once, as it would through Open. A second is far past it
# even on a loaded machine (0.3 s was not, now and then).
sleep 1
(cd "$work" && "$exe" --home "$home" --trace "$work/run/second.jsonl" --record "$work/run/second.txt" \
  --shots "$work/run/shots" ./demo/demo.lvd) 2>"$work/second.err"
status=$?
[ $status = 0 ] || fail "second launch exit status $status"
grep -q "Leapvista is already running (it holds the lock $home/leapvista.lock): ./demo/demo.lvd opens there" \
  "$work/second.err" || fail "second launch line"
[ -z "$(ls -A "$work/run")" ] || fail "the second launch created $(ls -A "$work/run")"
for i in $(seq 100); do [ "$(xdotool getwindowname "$firstwin" 2>/dev/null)" != Leapvista ] && break; sleep 0.1; done
[ "$(xdotool getwindowname "$firstwin" 2>/dev/null)" != Leapvista ] || fail "the first player's caption names no game"
kill $ppid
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

# 2. No game named: the running window comes forward (here from under
# another player's window of another folder, at the same place), and the
# launch ends at once with its line and no window of its own.
home2="$work/home2"
mkdir -p "$home2/system"
cp "$home/system/config.dat" "$home2/system/"
"$exe" --home "$home" --scale 1 --frames 400 2>"$work/first2.err" &
ppid=$!
wait_window '^Leapvista$' >/dev/null || fail "no first window"
first=$(for i in $(seq 50); do w=$(xdotool search --onlyvisible --pid $ppid 2>/dev/null | head -n 1); [ -n "$w" ] && { echo "$w"; break; }; sleep 0.1; done)
"$exe" --home "$home2" --scale 1 --frames 400 2>"$work/cover.err" &
opid=$!
cover=$(for i in $(seq 50); do w=$(xdotool search --onlyvisible --pid $opid 2>/dev/null | head -n 1); [ -n "$w" ] && { echo "$w"; break; }; sleep 0.1; done)
[ -n "$first" ] && [ -n "$cover" ] || fail "the two windows are not found"
# xwininfo lists the screen's windows from the top down.
on_top() {
  xwininfo -root -children | awk -v a="$(printf '0x%x' "$1")" -v b="$(printf '0x%x' "$2")" \
    '$1 == a { pa = NR } $1 == b { pb = NR } END { exit !(pa && pb && pa < pb) }'
}
sleep 0.3
on_top "$cover" "$first" || fail "the covering window is not above the first"
start=$(date +%s%N)
"$exe" --home "$home" >"$work/second2.out" 2>"$work/second2.err"
status=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
[ $status = 0 ] || fail "second launch without a game: status $status"
[ "$(cat "$work/second2.err")" = "leapvista: Leapvista is already running (it holds the lock $home/leapvista.lock)" ] \
  || fail "second launch line without a game"
[ $took -lt 1500 ] || fail "the second launch took $took ms"
for i in $(seq 20); do on_top "$first" "$cover" && break; sleep 0.05; done
on_top "$first" "$cover" || fail "the first window was not raised"
kill $opid; wait $opid; opid=""
kill $ppid; wait $ppid; ppid=""

# 3. A launch at the very start of the first player hands its game over
# (opening two files at once from a file manager): whichever of the two
# takes the lock opens both, the other hands its part over.
"$exe" --home "$home" --scale 1 --seed 4 --frames 200 --trace "$work/early1.jsonl" 2>"$work/early1.err" &
ppid=$!
sleep 0.01
"$exe" --home "$home" --scale 1 --seed 5 --frames 200 --trace "$work/early2.jsonl" "$work/demo/demo.lvd" \
  2>"$work/early2.err" &
opid=$!
wait $ppid || fail "first early launch failed"
ppid=""
wait $opid || fail "second early launch failed"
opid=""
cat "$work"/early*.jsonl 2>/dev/null | grep -q '"loaded":1' || fail "the game of the launch during start-up was lost"
[ "$(ls "$work"/early*.jsonl | wc -l)" = 1 ] || fail "both early launches ran a player"

# 4. A hand-over that fails shows a box in plain words; SIGTERM ends the
# launch while its box is up. A player watching a recording takes no game.
printf '0\n' >"$work/keys.txt"
"$exe" --home "$home" --scale 1 --frames 400 --input "$work/keys.txt" 2>"$work/replay.err" &
ppid=$!
wait_window '^Leapvista$' >/dev/null || fail "no replay window"
"$exe" --home "$home" "$work/demo/demo.lvd" 2>"$work/second4.err" &
spid=$!
wait_box 'Leapvista is already open' >/dev/null || fail "no box when the game cannot be passed"
kill -TERM $spid
for i in $(seq 20); do kill -0 $spid 2>/dev/null || break; sleep 0.05; done
kill -0 $spid 2>/dev/null && fail "SIGTERM did not end the launch showing a box"
wait $spid; spid=""
# SDL shows the box from a child process: it goes too.
sleep 0.2
xwininfo -root -tree | grep -qF '"Leapvista is already open"' && fail "the box outlived its launch"
grep -q "is not passed to it (it is playing back a recording; open the game there once it has ended)" \
  "$work/second4.err" || fail "replay hand-over line"
kill $ppid; wait $ppid; ppid=""

# 5. A headless player takes no games from launches, and says so at once.
"$exe" --headless --realtime --home "$home" --frames 60 --trace "$work/headless.jsonl" 2>"$work/headless.err" &
ppid=$!
for i in $(seq 100); do [ -s "$work/headless.jsonl" ] && break; sleep 0.05; done
SDL_NO_SIGNAL_HANDLERS=1 "$exe" --home "$home" "$work/demo/demo.lvd" 2>"$work/second5.err" &
spid=$!
box=$(wait_box 'Leapvista is already open') || fail "no box when the game cannot be passed"
close_box "$box"
wait $spid; spid=""
grep -q "is not passed to it (it takes no games from other launches)" "$work/second5.err" || fail "headless hand-over line"
wait $ppid; ppid=""
grep -q '"loaded":1' "$work/headless.jsonl" && fail "a headless player opened a passed game"
echo "second launch: game handed over, window raised, a launch at start-up served, boxes only on failure, none to a headless player"
