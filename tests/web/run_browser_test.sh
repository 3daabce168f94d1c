#!/bin/sh
# Runs the browser test: SOURCE_DIR HEADLESS_PLAYER. The web build is
# build/web/site (`make web`); the npm packages come from the lockfile.
src="$1"
player="$2"
. "$(dirname "$0")/prereqs.sh"
web_prereqs "$src"
exec node "$src/tests/web/browser_test.mjs" "$site" "$src" "$player"
