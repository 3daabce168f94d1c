#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs the Debian 12 packages of a set when any is missing (through sudo
# when not root):
#   play  building and playing: the compiler, the libraries, and the
#         soundfont and font the player uses at run time;
#   test  (the default) play's set and what the tests, the benchmarks, the
#         fuzzers and the browser build need;
#   deb   `make deb`: debhelper, lintian and the package's build dependencies;
#   package-test  deb's set and debootstrap, for `make package-test`.
set -e
PLAY="build-essential cmake pkg-config ccache libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev
 libfreetype-dev libfontconfig-dev libfluidsynth-dev libpng-dev libjpeg-dev
 timgm6mb-soundfont fonts-ipafont-gothic"
set_name="${1:-test}"
case "$set_name" in
  play) PACKAGES="$PLAY" ;;
  # The browser tests drive three engines: Chromium, Firefox, and WebKit
  # (webkit2gtk-driver, with the MiniBrowser of libwebkit2gtk-4.1-0).
  test) PACKAGES="$PLAY fonts-vlgothic python3
 googletest libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
 xvfb xauth xfonts-base xdotool x11-utils imagemagick openbox
 appstream desktop-file-utils shared-mime-info
 emscripten chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0" ;;
  # debian/control's Build-Depends, those of the tests the package build
  # runs among them.
  deb|package-test)
    PACKAGES="build-essential debhelper dpkg-dev lintian fakeroot cmake pkg-config python3 libsdl2-dev
 libsdl2-mixer-dev libsdl2-image-dev libfreetype-dev libfontconfig-dev libfluidsynth-dev libpng-dev libjpeg-dev
 zlib1g-dev libgtest-dev libgmock-dev fonts-ipafont-gothic timgm6mb-soundfont"
    # `make package-test` makes a fresh root to install the package in.
    [ "$set_name" = deb ] || PACKAGES="$PACKAGES debootstrap" ;;
  *) echo "install-deps: unknown set \"$1\" (play, test, deb or package-test)" >&2; exit 2 ;;
esac
# The browser test runs on node and npm: Debian's are added only when no
# working pair is on the PATH already (another node conflicts with Debian's
# npm).
if [ "$set_name" = test ] && { ! node --version >/dev/null 2>&1 || ! npm --version >/dev/null 2>&1; }; then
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
# Always fresh lists: a new root has none, and stale ones name removed files.
"$@" apt-get update
"$@" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
