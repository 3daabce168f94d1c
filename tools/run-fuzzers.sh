#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (the "fuzz" preset) and runs each for a given
# time, all at once, each going on from its seeds (fuzz/seeds.txt) and more
# test files of its kind. Crashes, hangs (over 5 s an input) and
# out-of-memory inputs land in build/fuzz/crashes/TARGET/; the grown corpora
# stay in build/fuzz/corpus/TARGET/ for the next run.
#
#   tools/run-fuzzers.sh [SECONDS] [TARGET...]    (default 600, every target)
#
# FUZZ_JOBS caps the cores used (default: all); targets beyond it take turns.
#
# To refresh a committed corpus from a grown one (minimised first; then take
# out what is a copy of a test file: `tools/licenses.py check` names them):
#   build/fuzz/fuzz/fuzz_NAME -merge=1 NEWDIR fuzz/corpus/NAME build/fuzz/corpus/fuzz_NAME
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
[ $# -gt 0 ] && shift
root=$PWD
out=$root/build/fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_JOBS:-$(nproc)}" >/dev/null

targets=${*:-$(cd "$out/fuzz" && ls fuzz_* | grep -v '\.' || true)}

# Seeds of each target: what fuzz/seeds.txt names for it (its header says
# how), copied under their hashes as libFuzzer names its own inputs, so
# that two files of one name do not hide each other; then, for the long
# runs only, more test files of its kind.
seed_copy() { # file dir
  [ -f "$1" ] || return 0
  h=$(sha1sum <"$1") && cp -n "$1" "$2/${h%% *}"
}
seed() {
  name=$1
  dir=$out/corpus/$name
  mkdir -p "$dir"
  while read -r kind paths; do
    [ "$kind" = "${name#fuzz_}" ] || continue
    for p in $paths; do
      if [ -d "$p" ]; then
        for f in "$p"/*; do seed_copy "$f" "$dir"; done
      else
        seed_copy "$p" "$dir"
      fi
    done
  done <fuzz/seeds.txt
  case $name in
    fuzz_game_file) cp -n games/*/*.lvd "$dir"/ 2>/dev/null || true ;;
    fuzz_picture) find tests/data -type f \( -name '*.bmp' -o -name '*.gif' -o -name '*.jpg' -o -name '*.png' \) \
                    -size -64k -exec cp -n {} "$dir"/ \; ; cp -n games/*/sheet.bmp "$dir"/ 2>/dev/null || true ;;
    fuzz_midi*) find tests/data games -type f -name '*.mid' -size -64k -exec cp -n {} "$dir"/ \; ;;
  esac
  if [ -d ../shared/testdata ]; then
    case $name in
      fuzz_picture) find ../shared/testdata -type f \( -name '*.bmp' -o -name '*.gif' -o -name '*.jpg' -o -name '*.png' \) \
                      -size -64k -exec cp -n {} "$dir"/ \; ;;
      fuzz_midi*) find ../shared/testdata -type f -name '*.mid' -size -64k -exec cp -n {} "$dir"/ \; ;;
    esac
  fi
}

export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# One target for the whole time: a crash is kept and the run goes on with
# what time is left, so a fault found early hides no later one.
run_one() {
  t=$1
  end=$(( $(date +%s) + seconds ))
  : >"$out/$t.log"
  while [ "$(date +%s)" -lt "$end" ]; do
    left=$(( end - $(date +%s) ))
    [ "$left" -lt 1 ] && break
    # Every input within 5 s. The picture target within 1 GB, one
    # allocation included: its decoders refuse what does not fit before
    # they allocate, so a blow-up is a fault found, not noise (full stacks
    # for leaks, so a library's own can be told from ours). The others keep
    # the room the synthesizer's tables need.
    opts=$ASAN_OPTIONS
    limits="-rss_limit_mb=2048 -malloc_limit_mb=100000000"
    if [ "$t" = fuzz_picture ]; then
      opts=$opts:fast_unwind_on_malloc=0
      limits="-rss_limit_mb=1024"
    fi
    # shellcheck disable=SC2086
    ASAN_OPTIONS=$opts "$out/fuzz/$t" "$out/corpus/$t" -max_total_time="$left" -timeout=5 $limits \
      -close_fd_mask=3 -print_final_stats=1 \
      -artifact_prefix="$out/crashes/$t/" >>"$out/$t.log" 2>&1 || true
  done
}

# At most FUZZ_JOBS targets at once: the rest run in the next round.
run_round() {
  for t in "$@"; do run_one "$t" & done
  wait
}
jobs=${FUZZ_JOBS:-$(nproc)}
round=
n=0
for t in $targets; do
  seed "$t"
  mkdir -p "$out/crashes/$t"
  round="$round $t"
  n=$((n + 1))
  if [ "$n" -ge "$jobs" ]; then
    # shellcheck disable=SC2086
    run_round $round
    round=
    n=0
  fi
done
# shellcheck disable=SC2086
[ -n "$round" ] && run_round $round
status=0
count() { find "$out/crashes/$1" -name "$2-*" | wc -l; }
printf '%-20s %12s %8s %8s %8s %6s %6s %6s\n' target executions cov ft crashes hangs ooms leaks
for t in $targets; do
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$t.log" | grep -o '[0-9]*$' |
          awk '{ s += $1 } END { print s + 0 }')
  cov=$(grep -o 'cov: [0-9]*' "$out/$t.log" | tail -1 | grep -o '[0-9]*' || echo '?')
  ft=$(grep -o 'ft: [0-9]*' "$out/$t.log" | tail -1 | grep -o '[0-9]*' || echo '?')
  crashes=$(count "$t" crash) hangs=$(count "$t" timeout) ooms=$(count "$t" oom) leaks=$(count "$t" leak)
  [ $((crashes + hangs + ooms + leaks)) -gt 0 ] && status=1
  printf '%-20s %12s %8s %8s %8s %6s %6s %6s\n' "$t" "$execs" "$cov" "$ft" "$crashes" "$hangs" "$ooms" "$leaks"
done
exit $status
