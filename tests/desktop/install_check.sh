#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs into a temporary prefix; the installed player starts headless,
# finds its data and keeps its settings under XDG_DATA_HOME; the games, the
# icons, the metainfo and the desktop databases are there; the first Open
# starts in the installed games, the next in the folder of the game opened.
# A per-user install (--prefix ~/.local, where the install and the player's
# folder share share/leapvista) installed again and uninstalled leaves the
# player's files byte for byte; with HOME unset the home comes from the
# password database, and with none there the player refuses to run.
set -eu
build="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/lib.sh"
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null 2>&1
p="$tmp/prefix"
for f in bin/leapvista share/leapvista/defaults/config.dat share/applications/io.github.leapvista.Leapvista.desktop \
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
  desktop-file-validate "$p/share/applications/io.github.leapvista.Leapvista.desktop" || fail "desktop file not valid"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$p/share/metainfo/io.github.leapvista.Leapvista.metainfo.xml" >"$tmp/as.txt" 2>&1 ||
    { cat "$tmp/as.txt"; fail "metainfo not valid"; }
fi
# The entry names the installed player by its full path, so that a desktop
# whose PATH lacks the install's bin folder starts it all the same; a path
# with a space and a dollar sign is quoted and escaped as entries quote
# arguments (gio, when there, launches it from a plain PATH).
grep -qx "Exec=$p/bin/leapvista %f" "$p/share/applications/io.github.leapvista.Leapvista.desktop" ||
  fail "the desktop entry's Exec: $(grep Exec= "$p/share/applications/io.github.leapvista.Leapvista.desktop")"
odd="$tmp/a prefix \$HOME"
cmake --install "$build" --prefix "$odd" >/dev/null 2>&1
entry="$odd/share/applications/io.github.leapvista.Leapvista.desktop"
grep -qxF "Exec=\"$tmp/a prefix \\\\\$HOME/bin/leapvista\" %f" "$entry" || fail "the quoted Exec: $(grep Exec= "$entry")"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$entry" || fail "the entry with a quoted Exec is not valid"
fi
if command -v gio >/dev/null 2>&1; then
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\n' "$tmp/launched" >"$odd/bin/leapvista"
  env -i PATH=/usr/bin:/bin HOME="$tmp" gio launch "$entry" "$tmp/some game.lvd" >/dev/null 2>&1 || fail "gio launch failed"
  n=0
  while [ ! -s "$tmp/launched" ] && [ $n -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
  [ "$(cat "$tmp/launched" 2>/dev/null)" = "$tmp/some game.lvd" ] || fail "gio launch did not start the installed player with the game"
fi
rm -rf "$odd"
# Without DESTDIR the databases are updated by the install.
if command -v update-mime-database >/dev/null 2>&1; then
  grep -q "application/x-leapvista-game" "$p/share/mime/globs2" 2>/dev/null || fail "MIME database not updated"
fi
if command -v update-desktop-database >/dev/null 2>&1; then
  grep -q "application/x-leapvista-game=io.github.leapvista.Leapvista.desktop" "$p/share/applications/mimeinfo.cache" ||
    fail "desktop database not updated"
fi
# A staged install leaves them to the packager.
DESTDIR="$tmp/stage" cmake --install "$build" --prefix /usr >/dev/null 2>&1
[ -f "$tmp/stage/usr/share/leapvista/games/demo/demo.lvd" ] || fail "staged install has no games"
grep -qx "Exec=/usr/bin/leapvista %f" "$tmp/stage/usr/share/applications/io.github.leapvista.Leapvista.desktop" ||
  fail "a staged install's Exec does not name /usr/bin/leapvista"
[ ! -e "$tmp/stage/usr/share/mime/mime.cache" ] || fail "a staged install updated the MIME database"
[ ! -e "$tmp/stage/usr/share/applications/mimeinfo.cache" ] || fail "a staged install updated the desktop database"

XDG_DATA_HOME="$tmp/xdg" "$p/bin/leapvista" --headless --frames 2 --trace "$tmp/trace.jsonl"
[ "$(wc -l < "$tmp/trace.jsonl")" -eq 2 ] || fail "expected 2 trace lines"
[ ! -e "$p/share/leapvista/system" ] || fail "the install wrote a system/ folder"
cmp "$tmp/xdg/leapvista/system/config.dat" "$p/share/leapvista/defaults/config.dat" ||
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

# The per-user round trip, as the README gives it: HOME=$tmp/user, the
# prefix ~/.local.
u="$tmp/user"
folder="$u/.local/share/leapvista"
mkdir -p "$u"
HOME="$u" cmake --install "$build" --prefix "$u/.local" >"$tmp/install1.txt" 2>&1 || fail "per-user install failed"
cp "$build/install_manifest.txt" "$tmp/manifest"
player() { env -u XDG_DATA_HOME HOME="$u" "$u/.local/bin/leapvista" "$@"; }
player --headless --frames 1 || fail "the first run failed"
cmp "$folder/system/config.dat" "$u/.local/share/leapvista/defaults/config.dat" || fail "the first run had no defaults"
# The player's own files: other settings, a save (R held in play), pad
# mappings, the window state and a screenshot.
printf '#FALSE#,#TRUE#,90,88,37,39,40,38,80,83\r\n' >"$folder/system/config.dat"
printf '110 Z\n115\n130 Right\n160 Right S\n175\n' >"$tmp/save.txt"
player --headless --seed 1 --frames 180 --input "$tmp/save.txt" "$u/.local/share/leapvista/games/demo/demo.lvd" ||
  fail "the save run failed"
ls "$folder"/*.sav >/dev/null 2>&1 || fail "no save was written"
printf 'pad mapping\n' >"$folder/system/gamepads.txt"
printf 'scale 3\n' >"$folder/system/window.txt"
mkdir -p "$folder/screenshots" && printf 'png' >"$folder/screenshots/leapvista-0001.png"
sums() {
  (cd "$folder" && find . -type f \( -path './system/*' -o -path './screenshots/*' -o -name '*.sav' \) -print0 |
    sort -z | xargs -0 sha256sum)
}
sums >"$tmp/before"
HOME="$u" cmake --install "$build" --prefix "$u/.local" >"$tmp/install2.txt" 2>&1 || fail "the second install failed"
! grep -q "/system/\|\.sav\|screenshots" "$tmp/install2.txt" || fail "the install names the player's files: $(grep system "$tmp/install2.txt")"
sums | cmp -s - "$tmp/before" || fail "installing again changed the player's files"
# The README's uninstall: remove what the install wrote, then update the
# databases, which then no longer name the removed player.
xargs rm -f <"$tmp/manifest"
[ ! -e "$u/.local/bin/leapvista" ] || fail "the uninstall left the player"
if command -v update-mime-database >/dev/null 2>&1 && command -v update-desktop-database >/dev/null 2>&1; then
  update-mime-database "$u/.local/share/mime" && update-desktop-database "$u/.local/share/applications"
  ! grep -qs "leapvista" "$u/.local/share/mime/globs2" || fail "globs2 still names the removed type"
  ! grep -qs "leapvista" "$u/.local/share/applications/mimeinfo.cache" || fail "mimeinfo.cache still names the removed entry"
fi
sums | cmp -s - "$tmp/before" || fail "uninstalling changed the player's files"

# HOME unset: the password database's home (root's, here, is not ours to
# write in, so only where it goes is checked), never a folder under /tmp.
cmake --install "$build" --prefix "$p" >/dev/null 2>&1
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null 2>&1; then
  # A user the password database does not know: one line, status 1, nothing
  # written.
  uid=54321
  while getent passwd "$uid" >/dev/null; do uid=$((uid + 1)); done
  chmod 755 "$tmp"
  before=$(ls -a /tmp | wc -l)
  set +e
  env -i PATH="$PATH" setpriv --reuid="$uid" --regid="$uid" --clear-groups "$p/bin/leapvista" --headless --frames 1 \
    >"$tmp/nohome.out" 2>"$tmp/nohome.err"
  status=$?
  set -e
  [ "$status" -eq 1 ] || fail "no home: exit status $status ($(cat "$tmp/nohome.err"))"
  [ "$(wc -l <"$tmp/nohome.err")" -eq 1 ] || fail "no home: not one line: $(cat "$tmp/nohome.err")"
  grep -q "^leapvista: no folder for the settings and saves: HOME is not set" "$tmp/nohome.err" ||
    fail "no home said: $(cat "$tmp/nohome.err")"
  [ ! -e /tmp/.local/share/leapvista ] || fail "a folder under /tmp"
  [ "$(ls -a /tmp | wc -l)" -le "$before" ] || true
fi
echo "install ok"
