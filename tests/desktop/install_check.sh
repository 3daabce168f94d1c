#!/bin/sh
# Installs into a temporary prefix; the installed player starts headless,
# finds its data and keeps its settings under XDG_DATA_HOME.
set -eu
build="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
for f in bin/leapvista share/leapvista/system/config.dat share/applications/leapvista.desktop \
         share/icons/hicolor/32x32/apps/leapvista.png share/mime/packages/leapvista.xml share/man/man6/leapvista.6; do
  [ -f "$tmp/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$tmp/prefix/share/applications/leapvista.desktop"
fi
XDG_DATA_HOME="$tmp/xdg" "$tmp/prefix/bin/leapvista" --headless --frames 2 --trace "$tmp/trace.jsonl"
[ "$(wc -l < "$tmp/trace.jsonl")" -eq 2 ] || { echo "expected 2 trace lines"; exit 1; }
cmp "$tmp/xdg/leapvista/system/config.dat" "$tmp/prefix/share/leapvista/system/config.dat" ||
  { echo "settings not kept under XDG_DATA_HOME"; exit 1; }
[ ! -e "$tmp/prefix/bin/system" ] || { echo "wrote beside the installed executable"; exit 1; }
# The default folder is ~/.local/share/leapvista.
env -u XDG_DATA_HOME HOME="$tmp/home" "$tmp/prefix/bin/leapvista" --headless --frames 1
[ -f "$tmp/home/.local/share/leapvista/system/config.dat" ] || { echo "no settings under ~/.local/share"; exit 1; }
echo "install ok"
