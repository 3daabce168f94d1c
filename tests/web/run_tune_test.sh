#!/bin/sh
# Runs the tune's browser test: SOURCE_DIR. The web build is build/web/site
# (`make web`); the npm packages come from the lockfile.
src="$1"
site="$src/build/web/site"
if [ ! -f "$site/leapvista.wasm" ]; then
  echo "SKIP: no web build in $site (make web; needs emscripten)"
  exit 77
fi
if ! command -v node >/dev/null 2>&1; then
  echo "SKIP: node is not installed"
  exit 77
fi
if [ ! -d "$src/node_modules/puppeteer-core" ]; then
  if ! command -v npm >/dev/null 2>&1 || ! (cd "$src" && npm ci --no-audit --no-fund >/dev/null 2>&1); then
    echo "SKIP: the npm packages could not be installed (npm ci in $src)"
    exit 77
  fi
fi
exec node "$src/tests/web/tune_test.mjs" "$site" "$src"
