# SPDX-License-Identifier: MIT
# Sourced by the browser tests' runners: skips (77) with one line when the
# web build, node or the npm packages (from the lockfile) cannot be had.
# Sets `site`.
web_prereqs() {
  site="$1/build/web/site"
  if [ ! -f "$site/leapvista.wasm" ]; then
    echo "SKIP: no web build in $site (make web; needs emscripten)"
    exit 77
  fi
  if ! command -v node >/dev/null 2>&1; then
    echo "SKIP: node is not installed"
    exit 77
  fi
  if [ ! -d "$1/node_modules/puppeteer-core" ]; then
    if ! command -v npm >/dev/null 2>&1 || ! (cd "$1" && npm ci --no-audit --no-fund >/dev/null 2>&1); then
      echo "SKIP: the npm packages could not be installed (npm ci in $1)"
      exit 77
    fi
  fi
}
