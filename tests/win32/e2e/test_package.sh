#!/bin/sh
# The Windows packages: the zip holds the game, its four data files, the licence and the
# read-me; the installer (a 64-bit NSIS installer) installs them silently under wine into
# Program Files with a Start menu entry and an entry in Apps & features; the game started
# from that entry runs in its folder and Escape ends it; the silent uninstaller takes all of
# it away again, and nothing is left behind in the prefix but the player's own settings
# folder. Skipped (77) when the packages were not built (target windows-packages).
set -u
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin win-package Xvfb xdotool xwininfo timeout wine unzip
. "$HG_SOURCE_DIR/tests/win32/e2e/lib.sh"
version=$(sed -n 's/^project(hoxen-glimp VERSION \([0-9.]*\).*/\1/p' "$HG_SOURCE_DIR/CMakeLists.txt")
zip="$build_dir/hoxen-glimp-$version-win64.zip"
installer="$build_dir/hoxen-glimp-$version-win64-setup.exe"
for f in "$zip" "$installer"; do
    [ -f "$f" ] || skip "$f was not built (target windows-packages)"
done
start_wine_display

# ---------------------------------------------------------------- the zip
unzip -Z1 "$zip" | sort >"$tmp/zip.txt"
printf '%s\n' "hoxen-glimp-$version-win64/" "hoxen-glimp-$version-win64/LICENSE.txt" \
    "hoxen-glimp-$version-win64/README.txt" "hoxen-glimp-$version-win64/bgm.drm" \
    "hoxen-glimp-$version-win64/hoxen-glimp.exe" "hoxen-glimp-$version-win64/ql8_snd.dat" \
    "hoxen-glimp-$version-win64/ql8_wav.dat" "hoxen-glimp-$version-win64/quorl008.wri" |
    sort >"$tmp/zip-want.txt"
cmp -s "$tmp/zip.txt" "$tmp/zip-want.txt" || fail "the zip holds: $(cat "$tmp/zip.txt")"
unzip -q "$zip" -d "$tmp/unzipped"
for f in bgm.drm ql8_snd.dat ql8_wav.dat quorl008.wri; do
    cmp -s "$tmp/unzipped/hoxen-glimp-$version-win64/$f" "$HG_SOURCE_DIR/data/$f" ||
        fail "the zip's $f is not data/$f"
done
cmp -s "$tmp/unzipped/hoxen-glimp-$version-win64/hoxen-glimp.exe" "$game_exe" ||
    fail "the zip's hoxen-glimp.exe is not the one built"
echo "ok: the zip holds the game, its data files, the licence and the read-me"

# ---------------------------------------------------------------- installed
prefix=$("$HG_WINE" --prefix)
folder="$prefix/drive_c/Program Files/Hoxen Glimp!"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Hoxen Glimp!"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\HoxenGlimp'
# The prefix as it is, but for wine's own temporaries and the player's settings folder.
prefix_files() {
    (cd "$prefix/drive_c" && find . -path './windows' -prune -o -path '*/Temp' -prune -o \
        -path '*/AppData/Roaming/hoxen-glimp' -prune -o -print) | sort
}
prefix_files >"$tmp/before.txt"
"$HG_WINE" "$installer" /S >"$tmp/install.log" 2>&1 || fail "the installer ended with $?"
# The installer's exit code says nothing under wine: the files must be there.
for f in hoxen-glimp.exe bgm.drm ql8_snd.dat ql8_wav.dat quorl008.wri LICENSE.txt README.txt \
    uninstall.exe; do
    [ -f "$folder/$f" ] || fail "not installed: $folder/$f"
done
cmp -s "$folder/hoxen-glimp.exe" "$game_exe" || fail "the installed game is not the one built"
[ -f "$menu/Hoxen Glimp!.lnk" ] || fail "no Start menu entry in $menu"
"$HG_WINE" reg query "$key" >"$tmp/reg.txt" 2>&1 || fail "no entry in Apps & features"
grep -q "DisplayVersion.*$version" "$tmp/reg.txt" || fail "Apps & features: $(cat "$tmp/reg.txt")"
echo "ok: installed silently into Program Files, with its Start menu entry"

# ---------------------------------------------------------------- started from the Start menu
no_sound_device
(exec "$HG_WINE" start /wait 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Hoxen Glimp!\Hoxen Glimp!.lnk') \
    >"$tmp/game.log" 2>&1 &
game_pid=$!
win=$(find_window 'Hoxen Glimp!' 30)
[ -n "$win" ] || fail "the Start menu's entry brought up no window within 30 s"
wait_until 30 "a picture in the game window" shows_picture
xdotool windowfocus "$win" 2>/dev/null
hold_key Escape 0.2
# start does not wait for a program a shortcut names: the game has ended once the prefix's
# wineserver has.
wait_for_exit "$game_pid" 20
game_pid=""
timeout 60 "$HG_WINE" --wait-server || fail "the installed game did not end within 60 s"
# It ran in its own folder: that is where it found its data files and, as wine lets root
# write there, kept its settings.
[ -f "$folder/quorl008.cfg" ] || [ -f "$(wine_settings_dir)/quorl008.cfg" ] ||
    fail "the installed game saved no settings"
echo "ok: the game started from the Start menu in its folder, and Escape ended it"

# ---------------------------------------------------------------- uninstalled
"$HG_WINE" "$folder/uninstall.exe" /S >"$tmp/uninstall.log" 2>&1 || fail "the uninstaller ended with $?"
# The uninstaller runs on from a copy of itself, which takes the folder first and the Start
# menu entry after it: it has done once the prefix's wineserver has ended.
timeout 60 "$HG_WINE" --wait-server || fail "the uninstaller did not end within 60 s"
[ -e "$folder" ] && fail "the folder is left after uninstalling: $(ls -A "$folder")"
[ -e "$menu" ] && fail "the Start menu entry is left: $(ls -A "$menu")"
"$HG_WINE" reg query "$key" >/dev/null 2>&1 && fail "the Apps & features entry is left"
prefix_files >"$tmp/after.txt"
cmp -s "$tmp/before.txt" "$tmp/after.txt" ||
    fail "left behind: $(diff "$tmp/before.txt" "$tmp/after.txt" | sed -n 's/^> //p' | head)"
echo "ok: uninstalled silently, nothing left behind"
