#!/bin/sh
# SPDX-License-Identifier: MIT
# Desktop pacing under a virtual X server: prints the sleep step's accuracy,
# a pass's own work and the mean period over 400 passes.
set -eu
# run_pacing.sh [PACING_CHECK [SCENE]]: SCENE 0 (none, the default) or 1 (title)
exe=${1:-build/release/bench/pacing_check}
[ $# -gt 0 ] && shift
disp=":$((50 + $$ % 400))"
Xvfb "$disp" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null' EXIT
sleep 1
DISPLAY="$disp" SDL_AUDIODRIVER=dummy "$exe" "$@"
