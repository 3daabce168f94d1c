#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs tools/install-deps.sh against stub dpkg-query, apt-get, sudo and id,
# as root and not, with packages present and missing, and checks the exact
# commands it would run.
set -eu
script="$(cd "$(dirname "$0")/../.." && pwd)/tools/install-deps.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bin="$tmp/bin"
mkdir -p "$bin"
log="$tmp/log"
# dpkg-query reports every package installed except those in $MISSING.
cat > "$bin/dpkg-query" <<'S'
#!/bin/sh
for p; do :; done
case " $MISSING " in *" $p "*) exit 1 ;; esac
printf 'install ok installed'
S
cat > "$bin/apt-get" <<'S'
#!/bin/sh
echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} $*" >> "$LOG"
S
cat > "$bin/sudo" <<'S'
#!/bin/sh
echo "sudo $*" >> "$LOG"
exec "$@"
S
cat > "$bin/id" <<'S'
#!/bin/sh
case "$1" in -u) echo "$UID_STUB" ;; -un) echo tester ;; esac
S
chmod +x "$bin"/*
# Only the stubs and the two real tools the script needs: a real sudo or
# apt-get on the machine must never run from this test.
ln -s "$(command -v sh)" "$bin/sh"
ln -s "$(command -v env)" "$bin/env"
fail=0
run() { # name uid missing expected-log [set]
  : > "$log"
  out=$(env -u DEBIAN_FRONTEND PATH="$bin" LOG="$log" UID_STUB="$2" MISSING="$3" sh "$script" ${5:-} 2>&1) ||
    { echo "$1: exit status $? ($out)"; fail=1; return; }
  if [ "$(cat "$log")" != "$4" ]; then
    echo "$1: ran"; cat "$log"; echo "$1: expected"; echo "$4"; fail=1
  fi
}
run "root, all present" 0 "" ""
run "user, all present" 1000 "" ""
run "root, two missing" 0 "cmake xdotool" "apt-get DEBIAN_FRONTEND= update
apt-get DEBIAN_FRONTEND=noninteractive install -y --no-install-recommends cmake xdotool"
run "user, one missing" 1000 "libsdl2-dev" "sudo apt-get update
apt-get DEBIAN_FRONTEND= update
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libsdl2-dev
apt-get DEBIAN_FRONTEND=noninteractive install -y --no-install-recommends libsdl2-dev"
# The package set: what `make deb` needs, and only that.
run "root, deb set, two missing" 0 "debhelper lintian xdotool" "apt-get DEBIAN_FRONTEND= update
apt-get DEBIAN_FRONTEND=noninteractive install -y --no-install-recommends debhelper lintian" deb
# The play set: what building and playing needs, never the test tools.
run "root, play set, test tools missing too" 0 "libsdl2-dev fonts-ipafont-gothic emscripten xvfb" "apt-get DEBIAN_FRONTEND= update
apt-get DEBIAN_FRONTEND=noninteractive install -y --no-install-recommends libsdl2-dev fonts-ipafont-gothic" play
# The test set holds play's and the browser tests' engines.
run "root, test set" 0 "libsdl2-dev firefox-esr webkit2gtk-driver" "apt-get DEBIAN_FRONTEND= update
apt-get DEBIAN_FRONTEND=noninteractive install -y --no-install-recommends libsdl2-dev firefox-esr webkit2gtk-driver" test
if env PATH="$bin" LOG="$log" UID_STUB=0 MISSING= sh "$script" bogus >/dev/null 2>&1; then
  echo "an unknown set was taken"; fail=1
fi
# A user without sudo is told what to do, and nothing runs.
rm "$bin/sudo"
: > "$log"
if out=$(env -u DEBIAN_FRONTEND PATH="$bin" LOG="$log" UID_STUB=1000 MISSING=cmake sh "$script" 2>&1); then
  echo "no sudo: succeeded"; fail=1
fi
case "$out" in *"sudo is not installed"*) ;; *) echo "no sudo: said: $out"; fail=1 ;; esac
[ ! -s "$log" ] || { echo "no sudo: ran apt-get"; fail=1; }
[ $fail -eq 0 ] && echo "install-deps ok"
exit $fail
