# SPDX-License-Identifier: MIT
# The two commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GAME ?= games/demo/demo.lvd

.PHONY: play test deps deps-play build build-player web web-serve deb package-test

# The packages of everything: tests, benchmarks, fuzzers, the browser build.
deps:
	@tools/install-deps.sh test

# Only what building and playing needs.
deps-play:
	@tools/install-deps.sh play

# RELEASE_FLAGS=-DLEAPVISTA_WERROR=ON makes warnings errors in the release build too.
RELEASE_FLAGS ?=
build: deps
	cmake --preset release $(RELEASE_FLAGS)
	cmake --build --preset release -j $(JOBS)

# The player alone, in the same build folder: without the test and benchmark
# packages, which the release preset turns on again for `make build`.
build-player: deps-play
	cmake --preset release -DLEAPVISTA_TESTS=OFF -DLEAPVISTA_BENCH=OFF $(RELEASE_FLAGS)
	cmake --build --preset release -j $(JOBS) --target leapvista

play: build-player
	./build/release/leapvista $(GAME)

test: build
	@$(MAKE) --no-print-directory web-if-emcc
	ctest --preset release
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize

# The long soak (a million frames; frames per second and memory) and the
# fuzzers (FUZZ_SECONDS each, all at once).
FUZZ_SECONDS ?= 600
.PHONY: soak fuzz
soak: build
	./build/release/bench/soak_long

fuzz: deps
	tools/run-fuzzers.sh $(FUZZ_SECONDS)

# The browser build: build/web/site, ready for any static web server. The
# glyphs come from the native build's font renderer; the native player and
# its icons are built too, so that `cmake --install build/release` after
# `make web` alone has all it installs.
WEB_PORT ?= 8000
# The npm packages (package-lock.json): the tune's synthesizer and the
# browser tests' driver.
NPM_CI = [ -d node_modules/js-synthesizer ] && [ -d node_modules/puppeteer-core ] || \
	  npm ci --no-audit --no-fund || \
	  echo "web: npm ci failed; the page's tune will be silent and the browser tests are skipped"

web: deps
	@$(NPM_CI)
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target lv_glyphs leapvista make_icon leapvista_icon leapvista-game-title
	cmake --preset web
	cmake --build --preset web -j $(JOBS)

web-serve: web
	@echo "Leapvista in the browser: http://127.0.0.1:$(WEB_PORT)/"
	cd build/web/site && python3 -m http.server $(WEB_PORT) --bind 127.0.0.1

.PHONY: web-if-emcc
web-if-emcc:
	@if command -v emcc >/dev/null 2>&1; then \
	  $(NPM_CI); \
	  cmake --build --preset release -j $(JOBS) --target lv_glyphs leapvista make_icon leapvista_icon leapvista-game-title && cmake --preset web >/dev/null && \
	  cmake --build --preset web -j $(JOBS); \
	else echo "web: emcc is not installed; the browser build and its test are skipped"; fi

# The Debian source and binary packages, build/deb/leapvista_VERSION*,
# built with debhelper from a copy of the tree (dpkg-buildpackage writes
# beside the source folder and into it), then checked with lintian, which
# must find nothing at all, pedantic and experimental findings included.
# DEB_BUILD_OPTIONS=nocheck leaves out the tests the package build runs.
DEB_VERSION = $(shell sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' debian/changelog)
deb:
	@tools/install-deps.sh deb
	rm -rf build/deb && mkdir -p build/deb/leapvista-$(DEB_VERSION)
	tar --exclude=./build --exclude=./node_modules --exclude=./.git -cf - . | tar -xf - -C build/deb/leapvista-$(DEB_VERSION)
	cd build/deb/leapvista-$(DEB_VERSION) && \
	  DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" dpkg-buildpackage -us -uc
	lintian -EvIL +pedantic --display-experimental --fail-on error,warning,info,pedantic,experimental \
	  build/deb/leapvista_*.changes

# The package installed with apt-get into a fresh Debian 12 root (needs root,
# debootstrap and the network; a few minutes): tests/package_check.sh.
package-test: deb
	@tools/install-deps.sh package-test
	tests/package_check.sh build/deb
