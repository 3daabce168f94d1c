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
  # make test (and make web) runs npm ci once; a test that tried again would
  # wait out the same failure, once per test.
  if [ ! -d "$1/node_modules/puppeteer-core" ]; then
    echo "SKIP: the npm packages are not installed (npm ci in $1; make test runs it)"
    exit 77
  fi
}
