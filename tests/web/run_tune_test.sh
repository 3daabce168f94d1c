#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs the tune's browser test: SOURCE_DIR. The web build is build/web/site
# (`make web`); the npm packages come from the lockfile.
src="$1"
. "$(dirname "$0")/prereqs.sh"
web_prereqs "$src"
exec node "$src/tests/web/tune_test.mjs" "$site" "$src"
