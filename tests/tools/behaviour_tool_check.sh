#!/bin/sh
# SPDX-License-Identifier: MIT
# The behaviour snapshot's answers that need no session: its usage without
# arguments, and the one line that names both versions when the committed
# digests were made with another font or library.
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
tool="$root/tools/behaviour_snapshot.py"
player="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

status=0
python3 "$tool" > "$tmp/out" 2> "$tmp/err" || status=$?
[ "$status" = 2 ] || fail "without arguments: exit $status, not 2"
head -2 "$tmp/err" | grep -qx '  tools/behaviour_snapshot.py PLAYER OUTDIR' || fail "without arguments: no usage: $(cat "$tmp/err")"
! grep -q Traceback "$tmp/err" || fail "without arguments: a traceback"

# Another FreeType than the digests' (no session is played before the check).
python3 - "$root/tests/behaviour/digests.json" "$tmp/other.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
d["versions"]["freetype"] = "libfreetype.so.6.0.0"
json.dump(d, open(sys.argv[2], "w"))
PY
status=0
python3 "$tool" --check --digests "$tmp/other.json" "$player" > "$tmp/out" 2> "$tmp/err" || status=$?
[ "$status" = 1 ] || fail "another FreeType: exit $status, not 1"
[ "$(wc -l < "$tmp/err")" = 1 ] || fail "another FreeType: not one line: $(cat "$tmp/err")"
grep -q 'made with freetype libfreetype.so.6.0.0, this machine has freetype libfreetype.so.[0-9.]*:' "$tmp/err" ||
  fail "another FreeType: the line does not name both: $(cat "$tmp/err")"
echo "ok"
