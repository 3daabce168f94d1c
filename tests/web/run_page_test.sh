#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs one of the page's browser tests: TEST.mjs SOURCE_DIR HEADLESS_PLAYER.
# The web build is build/web/site (`make web`); the npm packages come from
# the lockfile.
test="$1"
src="$2"
player="$3"
. "$(dirname "$0")/prereqs.sh"
web_prereqs "$src"
exec node "$src/tests/web/$test" "$site" "$src" "$player"
