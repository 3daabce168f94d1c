# The two commands of the README: `make play` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GAME ?= games/demo/demo.lvd

.PHONY: play test deps build

deps:
	@tools/install-deps.sh

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

play: build
	./build/release/leapvista $(GAME)

test: build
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
