# SPDX-License-Identifier: MIT
# Sourced by the desktop scripts: what every one of them needs before its
# own checks. Sets nothing until called.
. "$(dirname "$0")/xvfb.sh"

# Skips the test (77) unless every tool named is installed.
need_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
  done
}

# Ends the test as failed: the reason, then the files named after it and
# those in $logs (the players' stderr), those that exist.
logs=""
fail() {
  why="$1"
  shift
  echo "FAIL: $why"
  for f in "$@" $logs; do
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
  for i in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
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
