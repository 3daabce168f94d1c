#!/bin/sh
# Installs the Debian 12 packages that building and testing need, when any
# is missing (through sudo when not root).
set -e
PACKAGES="build-essential cmake pkg-config libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev
 libfreetype-dev libfontconfig-dev libfluidsynth-dev timgm6mb-soundfont fonts-ipafont-gothic
 fonts-vlgothic googletest libgtest-dev libgmock-dev libbenchmark-dev clang-14 libclang-rt-14-dev
 xvfb xauth xfonts-base xdotool x11-utils imagemagick python3"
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
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO -E apt-get install -y --no-install-recommends $missing
