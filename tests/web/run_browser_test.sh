#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a browser test: SOURCE_DIR HEADLESS_PLAYER [TEST] (TEST: the .mjs in
# this folder, browser_test by default). The web build is build/web/site
# (`make web`); the npm packages come from the lockfile.
src="$1"
player="$2"
test="${3:-browser_test}"
. "$(dirname "$0")/prereqs.sh"
web_prereqs "$src"
exec node "$src/tests/web/$test.mjs" "$site" "$src" "$player"
