#!/bin/sh
# SPDX-License-Identifier: MIT
# The Debian package in a fresh Debian 12 root: installed with apt-get (which
# must pull in everything it needs), then the installed player's --version,
# a --check of every installed game, the demo won headless up to "Clear", the
# documents and the desktop entry, the MIME and desktop databases through
# their own packages' triggers, and a user's files through upgrade, remove
# and purge.
#   tests/package_check.sh DIR_WITH_DEB [ROOT]
# Needs root, debootstrap and the network. Without ROOT a minbase root is made
# in a temporary folder and removed afterwards; a ROOT given is used as it
# is (it should be fresh) and kept.
set -eu
debdir=$(cd "$1" && pwd)
deb=$(ls "$debdir"/leapvista_*.deb | head -n 1)
[ -f "$deb" ] || { echo "no leapvista_*.deb in $debdir"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "package check: needs root (debootstrap, chroot)"; exit 77; }
root=${2:-}
made=""
if [ -z "$root" ]; then
  command -v debootstrap >/dev/null 2>&1 || { echo "package check: debootstrap is not installed"; exit 77; }
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
  made=$(mktemp -d)
  root="$made/root"
  trap 'rm -rf "$made"' EXIT
  echo "== debootstrap --variant=minbase bookworm (${mirror:-http://deb.debian.org/debian})"
  debootstrap --variant=minbase bookworm "$root" "${mirror:-http://deb.debian.org/debian}" >"$made/debootstrap.log" 2>&1 ||
    { tail -n 20 "$made/debootstrap.log"; exit 1; }
fi
cp "$deb" "$root/tmp/"
name=$(basename "$deb")
cat >"$root/tmp/package-check-inside.sh" <<EOS
set -eu
export DEBIAN_FRONTEND=noninteractive
cd /tmp
echo "== apt-get install ./$name"
apt-get update -q >/dev/null
apt-get install -y -q ./$name >/tmp/apt.log 2>&1 || { tail -n 30 /tmp/apt.log; exit 1; }
grep -E '^Setting up' /tmp/apt.log | grep -E 'leapvista|shared-mime|desktop-file|timgm6mb|fonts-|libgtk-3-0|zenity' || true
echo "\$(grep -c '^Setting up' /tmp/apt.log) packages set up"
# No locale and a plain PATH, as in a fresh container; /usr/games is where
# Debian puts games.
run() { env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/games HOME=/tmp/player "\$@"; }
echo "== leapvista --version"
run leapvista --version
echo "== leapvista --check, every installed game"
for g in /usr/share/leapvista/games/*/*.lvd; do
  run leapvista --check "\$g" && echo "\$g: fine"
done
echo "== the demo won headless"
run leapvista --headless --seed 1 --input /usr/share/leapvista/games/demo/win.txt \
  --trace /tmp/demo.jsonl /usr/share/leapvista/games/demo/demo.lvd
frame=\$(grep -m 1 '"scene":7' /tmp/demo.jsonl | sed 's/^{"f":\([0-9]*\).*/\1/')
[ -n "\$frame" ] || { echo "the demo did not reach Clear"; exit 1; }
echo "Clear shown at frame \$frame (\$(wc -l </tmp/demo.jsonl) frames traced)"
echo "== the documents and the desktop entry"
for d in README.md game-format.md; do
  [ -f /usr/share/doc/leapvista/\$d ] || [ -f /usr/share/doc/leapvista/\$d.gz ] || { echo "no \$d in /usr/share/doc/leapvista"; exit 1; }
done
grep -qx 'Exec=/usr/games/leapvista %f' /usr/share/applications/io.github.leapvista.Leapvista.desktop ||
  { echo "the entry's Exec: \$(grep Exec= /usr/share/applications/io.github.leapvista.Leapvista.desktop)"; exit 1; }
echo "README.md, game-format.md and Exec=/usr/games/leapvista: ok"
# The package does not depend on the two databases' tools: installed later,
# their own triggers take in the type and the entry.
echo "== the desktop knows the .lvd type and the entry"
apt-get install -y -q shared-mime-info desktop-file-utils >/tmp/apt2.log 2>&1 || { tail -n 30 /tmp/apt2.log; exit 1; }
grep -q 'application/x-leapvista-game' /usr/share/mime/globs2 || { echo "MIME database lacks .lvd"; exit 1; }
grep -q 'application/x-leapvista-game=io.github.leapvista.Leapvista.desktop' /usr/share/applications/mimeinfo.cache ||
  { echo "desktop database lacks the entry"; exit 1; }
echo "mime and desktop databases: ok"
# A user's folder (settings from the runs above, a save and a screenshot of
# theirs) is the user's: an upgrade, a remove and a purge leave every byte.
echo "== the player's files through upgrade, remove and purge"
folder=/tmp/player/.local/share/leapvista
mkdir -p \$folder/screenshots
printf 'png' >\$folder/screenshots/leapvista-0001.png
printf 'a save' >\$folder/Demo.sav
sums() { (cd \$folder && find . -type f | sort | xargs sha256sum); }
sums >/tmp/before
apt-get install -y -q --reinstall ./$name >/tmp/apt3.log 2>&1 || { tail -n 30 /tmp/apt3.log; exit 1; }
sums | cmp -s - /tmp/before || { echo "the upgrade changed the player's files"; exit 1; }
apt-get remove -y -q leapvista >/tmp/apt4.log 2>&1 || { tail -n 30 /tmp/apt4.log; exit 1; }
sums | cmp -s - /tmp/before || { echo "the remove changed the player's files"; exit 1; }
# Installed again and purged (a removed package with no configuration files
# is gone, with nothing left to purge).
apt-get install -y -q ./$name >/tmp/apt5.log 2>&1 || { tail -n 30 /tmp/apt5.log; exit 1; }
apt-get purge -y -q leapvista >/tmp/apt6.log 2>&1 || { tail -n 30 /tmp/apt6.log; exit 1; }
sums | cmp -s - /tmp/before || { echo "the purge changed the player's files"; exit 1; }
[ ! -e /usr/games/leapvista ] && [ ! -e /usr/share/leapvista ] || { echo "the purge left the package's files"; exit 1; }
echo "\$(wc -l </tmp/before) files of the player's kept byte for byte"
EOS
# The root gets /dev and /proc in a mount namespace of its own, so that
# nothing stays mounted when it ends. Where there is none to be had (this
# check run inside a chroot, whose / is no mount point) they are mounted
# here and taken down before the root is removed, which is never done while
# anything is still mounted in it.
inside="chroot '$root' sh /tmp/package-check-inside.sh"
if unshare -m true 2>/dev/null; then
  unshare -m sh -c "mount --bind /dev '$root/dev' && mount -t proc proc '$root/proc' && $inside"
else
  trap 'umount "$root/proc" 2>/dev/null; umount "$root/dev" 2>/dev/null
        if grep -qs " $root/" /proc/mounts; then echo "package check: $root still has mounts: kept" >&2
        elif [ -n "$made" ]; then rm -rf "$made"; fi' EXIT
  mount --bind /dev "$root/dev"
  mount -t proc proc "$root/proc"
  sh -c "$inside"
fi
echo "package ok"
