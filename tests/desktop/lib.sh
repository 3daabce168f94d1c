# SPDX-License-Identifier: MIT
# Sourced by the desktop scripts: what every one of them needs before its
# own checks. Sets nothing until called.

# start_xvfb SCREEN FOLDER starts a virtual X server of our own, sets $xpid
# and exports DISPLAY.
#
# The number is drawn at random, high, and tried again when it is taken:
# a server of another mount namespace (a test run inside a chroot) holds
# its abstract socket without a lock file here, so Xvfb takes the number,
# fails to listen there ("server already running") and clients reach the
# other server. Xvfb's -displayfd always picks the lowest free number, the
# one such servers hold too.
#
# -noreset: by default the server resets when its last client leaves, and a
# client connecting during the reset is dropped before it is answered (its
# XOpenDisplay fails). The display check below is such a last client, and the
# player connects right after it.
start_xvfb() {
  xpid=""
  for try in 1 2 3 4 5 6 7 8; do
    n=$(( $(od -An -N2 -tu2 /dev/urandom) % 20000 + 2000 ))
    rm -f "$2/xvfb.ready"
    # The number comes back on fd 3 once the server accepts connections.
    Xvfb ":$n" -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$2/xvfb.ready" >"$2/xvfb.log" 2>&1 &
    xpid=$!
    for i in $(seq 200); do
      kill -0 $xpid 2>/dev/null || break
      [ -s "$2/xvfb.ready" ] && break
      sleep 0.05
    done
    if [ -s "$2/xvfb.ready" ] && kill -0 $xpid 2>/dev/null && ! grep -q 'already running' "$2/xvfb.log"; then
      export DISPLAY=":$n"
      xlog="$2/xvfb.log"
      return 0
    fi
    kill $xpid 2>/dev/null
    wait $xpid 2>/dev/null
    xpid=""
  done
  echo "no virtual X server could start"
  return 1
}

# Skips the test (77) unless every tool named is installed.
need_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
  done
}

# Ends the test as failed: the reason, then the files named after it and
# those in $logs (the players' stderr), then the X server's log, those
# that exist.
logs=""
xlog=""
fail() {
  why="$1"
  shift
  echo "FAIL: $why"
  for f in "$@" $logs $xlog; do
    [ -f "$f" ] && { echo "== $f"; cat "$f"; }
  done
  exit 1
}

# The default settings line of a fresh program folder, or the one given,
# in HOME/system/config.dat (CR LF, as the player writes it).
default_settings() {
  mkdir -p "$1/system"
  printf '%s\r\n' "${2:-#TRUE#,#TRUE#,32,88,37,39,40,38,81,82}" >"$1/system/config.dat"
}

# A virtual X server of SCREEN (e.g. 1024x768x24) for this test, its files
# in FOLDER, answering before this returns; the player's SDL on it, with the
# dummy audio driver. Sets $xpid.
start_display() {
  start_xvfb "$1" "$2" || exit 1
  export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11
  unset WAYLAND_DISPLAY
  for i in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "the virtual X server on $DISPLAY does not answer"
}

# Waits up to ten seconds for a visible window whose name matches the
# pattern (default: the player's caption) and sets $wid; empty when none.
wait_window() {
  wid=""
  for i in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name "${1:-^Leapvista\$}" 2>/dev/null | head -n 1)
    [ -n "$wid" ] && return 0
    sleep 0.1
  done
  return 1
}
