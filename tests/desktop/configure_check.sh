#!/bin/sh
# SPDX-License-Identifier: MIT
# leapvista --configure under a virtual X server: key presses remap jump to
# Z and pause to P; refused keys change nothing; the settings written are the
# bytes the game's own writer gives (a run that closes rewrites them
# unchanged) and the next run jumps with Z; Cancel writes nothing; a running
# player refuses it. Skips (77) when Xvfb or xdotool is missing.
set -u
exe="$1"
game="$2"
. "$(dirname "$0")/lib.sh"
need_tools Xvfb xdotool flock xwininfo
tmp=$(mktemp -d)
xpid=""
ppid=""
trap 'kill $xpid $ppid 2>/dev/null; rm -rf "$tmp"' EXIT
start_display 1024x768x24 "$tmp"
logs="$tmp/err.txt"
home="$tmp/home"
defaults='#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\r\n'
default_settings "$home"

# Starts the window, sends the keys, waits for it to end.
configure() {
  "$exe" --configure --home "$home" >"$tmp/out.txt" 2>"$tmp/err.txt" &
  ppid=$!
  wid=""
  for i in $(seq 100); do
    wid=$(xdotool search --name '^Leapvista keys$' 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window named 'Leapvista keys'"
  xdotool windowfocus --sync "$wid" >/dev/null 2>&1
  sleep 0.2
  xdotool key --delay 60 "$@"
  for i in $(seq 50); do kill -0 $ppid 2>/dev/null || break; sleep 0.1; done
  kill -0 $ppid 2>/dev/null && fail "the window did not close after: $*"
  wait $ppid
  status=$?
  ppid=""
  [ "$status" -eq 0 ] || fail "--configure exited with $status"
}

# Jump (row 1) takes Z; Left (row 3) refuses Z (jump has it), F11, F12 and
# keeps its key on Escape; Pause (row 7) takes P; then Save and close (row 11).
configure Return z Down Down Return z F11 F12 Escape Down Down Down Down Return p \
  Down Down Down Down Return
printf '#TRUE#,#TRUE#,90,88,37,39,40,38,80,82\r\n' >"$tmp/want"
cmp "$home/system/config.dat" "$tmp/want" || fail "config.dat is not the game's line: $(od -c "$home/system/config.dat")"
[ ! -e "$home/system/config.dat.tmp" ] || fail "a temporary file was left"
[ -s "$tmp/err.txt" ] && fail "stderr was not quiet"

# The game's own writer, at a close, writes the same bytes.
"$exe" --headless --home "$home" --frames 1 || fail "headless run failed"
cmp "$home/system/config.dat" "$tmp/want" || fail "the game rewrote config.dat differently"

# Z starts the stage and jumps; Space no longer does.
printf '110 Z\n111\n150 Z\n151\n' >"$tmp/z.txt"
"$exe" --headless --home "$home" --seed 1 --frames 60 --input "$tmp/z.txt" --trace "$tmp/z.jsonl" "$game"
grep -q '^{"f":152,"call":3,"scene":3,"hero":\[[0-9]*,[0-9]*,[-0-9]*,-12,-1,' "$tmp/z.jsonl" ||
  fail "no jump with Z: $(grep '"f":152,' "$tmp/z.jsonl" | cut -c1-90)"
printf '110 Space\n111\n150 Space\n151\n' >"$tmp/space.txt"
"$exe" --headless --home "$home" --seed 1 --frames 60 --input "$tmp/space.txt" --trace "$tmp/space.jsonl" "$game"
grep -q '"scene":3' "$tmp/space.jsonl" && fail "Space still starts the stage"

# Defaults, then Cancel: nothing is written.
cp "$home/system/config.dat" "$tmp/before"
configure Down Down Down Down Down Down Down Down Down Down Down Return Down Return
cmp "$home/system/config.dat" "$tmp/before" || fail "Cancel wrote the settings"
# Defaults, then Save and close: the default line.
configure Down Down Down Down Down Down Down Down Down Down Down Return Up Return
printf "$defaults" >"$tmp/want"
cmp "$home/system/config.dat" "$tmp/want" || fail "Defaults did not give the default line"

# While a player runs, --configure refuses and writes nothing. The player
# runs far longer than the checks take (it is ended after them); they start
# once it holds its lock.
"$exe" --headless --realtime --home "$home" --frames 8000 &
ppid=$!
for i in $(seq 100); do
  [ -e "$home/leapvista.lock" ] && ! flock -n "$home/leapvista.lock" true 2>/dev/null && break
  sleep 0.1
done
[ -e "$home/leapvista.lock" ] && ! flock -n "$home/leapvista.lock" true 2>/dev/null || fail "the player holds no lock"
cp "$home/system/config.dat" "$tmp/before"
"$exe" --configure --home "$home" >"$tmp/out.txt" 2>"$tmp/err.txt" &
cpid=$!
# The refusal's box is a window: answer it.
box=""
for i in $(seq 50); do
  # (xdotool's search does not see the name SDL gives its boxes)
  box=$(xwininfo -root -tree 2>/dev/null | grep 'Leapvista is already open' | awk '{print $1}' | head -n 1)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no box says that Leapvista is running"
sleep 0.2
xdotool windowfocus --sync "$box" >/dev/null 2>&1
xdotool key Return
for i in $(seq 50); do kill -0 $cpid 2>/dev/null || break; sleep 0.1; done
kill -0 $cpid 2>/dev/null && { kill $cpid; fail "the refusal's box did not close"; }
wait $cpid
status=$?
[ "$status" -eq 1 ] || fail "a running player did not refuse --configure (status $status)"
grep -q "close Leapvista first" "$tmp/err.txt" || fail "no 'close Leapvista first' line"
kill $ppid
wait $ppid 2>/dev/null
ppid=""
cmp "$home/system/config.dat" "$tmp/before" || fail "the refused --configure changed the settings"
echo "configure ok"
