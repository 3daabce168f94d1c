#!/bin/sh
# SPDX-License-Identifier: MIT
# tools/licenses.py check on a small source tree: a file of ours (no stanza
# names it) with the bytes of a file attributed to others fails the check,
# naming both; the same bytes under the others' own stanza, or an empty
# file, pass.
set -eu
tool="$(cd "$(dirname "$0")/../.." && pwd)/tools/licenses.py"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
src=$tmp/src
mkdir -p "$src/data/licenses" "$src/tests/data/pics/sub" "$src/fuzz/corpus/picture"
echo "our licence" > "$src/LICENSE"
echo "their licence" > "$src/tests/data/pics/LICENSE.txt"
cat > "$src/data/licenses/inventory.txt" <<'S'
Part: Someone's test pictures
Files: tests/data/pics/*
Copyright: 2020 Someone
License: Someone-1
Text: tests/data/pics/LICENSE.txt
Used: tests
S
printf 'GIF89a their picture' > "$src/tests/data/pics/sub/their.gif"
printf 'GIF89a our picture' > "$src/fuzz/corpus/picture/ours.gif"
: > "$src/tests/data/pics/sub/empty"
: > "$src/fuzz/corpus/picture/empty"
fail=0
python3 "$tool" check --source "$src" || { echo "a clean tree failed"; fail=1; }
cp "$src/tests/data/pics/sub/their.gif" "$src/tests/data/pics/sub/again.gif"
python3 "$tool" check --source "$src" || { echo "a copy under its own stanza failed"; fail=1; }
cp "$src/tests/data/pics/sub/their.gif" "$src/fuzz/corpus/picture/0a1b2c"
if out=$(python3 "$tool" check --source "$src" 2>&1); then
  echo "a copy under Files: * passed"; fail=1
fi
case "$out" in
  *"fuzz/corpus/picture/0a1b2c is a copy of tests/data/pics/sub/"*"Someone's test pictures"*) ;;
  *) echo "the copy was reported as: $out"; fail=1 ;;
esac
rm "$src/fuzz/corpus/picture/0a1b2c"
# A copyleft part served with the page must name its source.
cat >> "$src/data/licenses/inventory.txt" <<'S'

Part: A synthesizer
Copyright: Others
License: LGPL-2.1
Used: web
S
if out=$(python3 "$tool" check --source "$src" 2>&1); then
  echo "an LGPL part served without its source passed"; fail=1
fi
case "$out" in *"A synthesizer: served with the page under LGPL-2.1 but no Source"*) ;;
  *) echo "the missing source was reported as: $out"; fail=1 ;; esac
echo "Source: https://example.org/synth-1.0.tar.gz" >> "$src/data/licenses/inventory.txt"
python3 "$tool" check --source "$src" || { echo "an LGPL part with its source failed"; fail=1; }
[ $fail -eq 0 ] && echo "licence copies ok"
exit $fail
