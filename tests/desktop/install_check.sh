#!/bin/sh
# Installs into a temporary prefix; the installed player starts headless,
# finds its data and keeps its settings under XDG_DATA_HOME; the games, the
# icons, the metainfo and the desktop databases are there; the first Open
# starts in the installed games, the next in the folder of the game opened.
set -eu
build="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "$1"; exit 1; }
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null 2>&1
p="$tmp/prefix"
for f in bin/leapvista share/leapvista/system/config.dat share/applications/leapvista.desktop \
         share/mime/packages/leapvista.xml share/man/man6/leapvista.6 \
         share/metainfo/io.github.leapvista.Leapvista.metainfo.xml \
         share/leapvista/games/demo/demo.lvd share/leapvista/games/sky/sky.lvd share/leapvista/games/skin/skin.lvd; do
  [ -f "$p/$f" ] || fail "not installed: $f"
done
for size in 16 32 48 64 128 256; do
  icon="$p/share/icons/hicolor/${size}x${size}/apps/leapvista.png"
  [ -f "$icon" ] || fail "no ${size} px icon"
  # The PNG header: width and height (big-endian), bit depth 8, colour type 6 (RGBA).
  header=$(od -An -tu1 -j16 -N10 "$icon" | tr -s ' \n' ' ')
  want=" 0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256)) 8 6 "
  [ "$header" = "$want" ] || fail "the ${size} px icon's header reads$header"
done
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$p/share/applications/leapvista.desktop" || fail "desktop file not valid"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$p/share/metainfo/io.github.leapvista.Leapvista.metainfo.xml" >"$tmp/as.txt" 2>&1 ||
    { cat "$tmp/as.txt"; fail "metainfo not valid"; }
fi
# Without DESTDIR the databases are updated by the install.
if command -v update-mime-database >/dev/null 2>&1; then
  grep -q "application/x-leapvista-game" "$p/share/mime/globs2" 2>/dev/null || fail "MIME database not updated"
fi
if command -v update-desktop-database >/dev/null 2>&1; then
  grep -q "application/x-leapvista-game=leapvista.desktop" "$p/share/applications/mimeinfo.cache" ||
    fail "desktop database not updated"
fi
# A staged install leaves them to the packager.
DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr >/dev/null 2>&1
[ -f "$tmp/stage/usr/share/leapvista/games/demo/demo.lvd" ] || fail "staged install has no games"
[ ! -e "$tmp/stage/usr/share/mime/mime.cache" ] || fail "a staged install updated the MIME database"
[ ! -e "$tmp/stage/usr/share/applications/mimeinfo.cache" ] || fail "a staged install updated the desktop database"

XDG_DATA_HOME="$tmp/xdg" "$p/bin/leapvista" --headless --frames 2 --trace "$tmp/trace.jsonl"
[ "$(wc -l < "$tmp/trace.jsonl")" -eq 2 ] || fail "expected 2 trace lines"
cmp "$tmp/xdg/leapvista/system/config.dat" "$p/share/leapvista/system/config.dat" ||
  fail "settings not kept under XDG_DATA_HOME"
[ ! -e "$p/bin/system" ] || fail "wrote beside the installed executable"
# The default folder is ~/.local/share/leapvista.
env -u XDG_DATA_HOME HOME="$tmp/home" "$p/bin/leapvista" --headless --frames 1
[ -f "$tmp/home/.local/share/leapvista/system/config.dat" ] || fail "no settings under ~/.local/share"

# Open, through a stand-in zenity that notes its arguments and answers with
# a game elsewhere (GTK cannot start on a display that does not exist). The
# title's keys come from a script replayed in SDL's dummy window.
mkdir -p "$tmp/bin" "$tmp/other"
cp "$p/share/leapvista/games/demo/"* "$tmp/other/"
cat >"$tmp/bin/zenity" <<EOS
#!/bin/sh
printf '%s\n' "\$@" >>"$tmp/zenity-args"
echo "$tmp/other/demo.lvd"
EOS
chmod +x "$tmp/bin/zenity"
printf '20 Down\n21\n30 Down\n31\n40 Space\n41\n' >"$tmp/open.txt"
open_game() {
  rm -f "$tmp/zenity-args"
  env -u WAYLAND_DISPLAY PATH="$tmp/bin:$PATH" DISPLAY=:7999 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    XDG_DATA_HOME="$tmp/xdg" "$p/bin/leapvista" --scale 1 --frames 60 --input "$tmp/open.txt" \
    --trace "$tmp/open.jsonl" 2>"$tmp/open-err.txt" || fail "the Open run failed: $(cat "$tmp/open-err.txt")"
  [ -f "$tmp/zenity-args" ] || fail "no open-file dialog was asked for: $(cat "$tmp/open-err.txt")"
  grep -q '"loaded":1' "$tmp/open.jsonl" || fail "the game chosen did not load"
}
open_game
grep -qx -- "--filename=$p/share/leapvista/games/" "$tmp/zenity-args" ||
  fail "the first Open did not start in the installed games: $(cat "$tmp/zenity-args")"
open_game
grep -qx -- "--filename=$tmp/other/" "$tmp/zenity-args" ||
  fail "the next Open did not start in the last game's folder: $(cat "$tmp/zenity-args")"
echo "install ok"
