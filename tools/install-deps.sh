#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages of a set when any is missing (through sudo
# when not root): `build` (the default) for building and testing, `deb` for
# `make deb` (debhelper, lintian and the package's build dependencies).
set -e
case "${1:-build}" in
  build) ;;
  deb)
    PACKAGES="build-essential debhelper dpkg-dev lintian fakeroot cmake pkg-config python3 libsdl2-dev
 libsdl2-mixer-dev libsdl2-image-dev libfreetype-dev libfontconfig-dev libfluidsynth-dev libpng-dev libjpeg-dev" ;;
  *) echo "install-deps: unknown set \"$1\" (build or deb)" >&2; exit 2 ;;
esac
[ -n "${PACKAGES:-}" ] || PACKAGES="build-essential cmake pkg-config ccache libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev
 libfreetype-dev libfontconfig-dev libfluidsynth-dev timgm6mb-soundfont fonts-ipafont-gothic
 fonts-vlgothic googletest libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
 xvfb xauth xfonts-base xdotool x11-utils imagemagick python3
 openbox
 libpng-dev libjpeg-dev
 appstream desktop-file-utils shared-mime-info
 emscripten chromium"
# The browser test runs on node and npm: Debian's are added only when no
# working pair is on the PATH already (another node conflicts with Debian's
# npm).
if [ "${1:-build}" = build ] && { ! node --version >/dev/null 2>&1 || ! npm --version >/dev/null 2>&1; }; then
  PACKAGES="$PACKAGES nodejs npm"
fi
missing=""
for p in $PACKAGES; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
# The environment variable goes through env so that the same line works
# with and without sudo (sudo drops it otherwise; as root there is no sudo).
if [ "$(id -u)" -eq 0 ]; then
  set --
else
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: missing packages:$missing" >&2
    echo "install-deps: not root and sudo is not installed; as root run: apt-get install sudo && adduser $(id -un) sudo" >&2
    exit 1
  fi
  set -- sudo
fi
"$@" apt-get update
"$@" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
