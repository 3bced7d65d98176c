#!/bin/sh
# hoxen-glimp.exe in wine under Xvfb: its command line (--help, --version and a bad option
# reach the shell it was started from, with exit codes 0, 0 and 2); a missing data file
# brings up the Japanese box "ファイルエラー", and OK ends the game with exit code 1; without
# a sound device one line says so and the game plays on; F1 opens the about box, which only
# its button closes while the game waits; F11 takes the whole screen, the picture at the
# largest whole factor centred on black, and Alt+Enter gives the window back at its place; D
# doubles it in a window of 640 x 480 at the same place; F12 writes the picture into the
# Pictures folder.
# Pictures go to $HG_BUILD_DIR/e2e-artifacts/. Skipped (77) without Xvfb, xdotool, xwd,
# convert or PIL.
set -u
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin win-boxes Xvfb xdotool xwininfo xwd convert timeout wine
. "$HG_SOURCE_DIR/tests/win32/e2e/lib.sh"
[ -f "$game_exe" ] || skip "$game_exe was not built"
e2e_python PIL numpy

# Whether the game window's client area is $1 (WxH) at the place $2.
window_is() {
    set -- "$1" "$2" $(geometry "$win")
    [ "$5x$6" = "$1" ] && [ "$3 $4" = "$2" ]
}
# Whether a picture of the screen, kept as $1, shows the game's picture scaled by $6 in the
# area $2 $3 $4 $5 (tests/e2e/check_picture.py; what it found in $tmp/check.txt).
shot_shows() {
    screen_shot "$1" && "$python" "$HG_SOURCE_DIR/tests/e2e/check_picture.py" "$@" >"$tmp/check.txt" 2>&1
}

start_wine_display
run_dir="$tmp/run"
copy_data "$run_dir"
no_sound_device

# ---------------------------------------------------------------- the command line
(cd "$run_dir" && "$HG_WINE" "$game_exe" --help) >"$tmp/help.txt" 2>&1 || fail "--help: exit $?"
grep -q '%APPDATA%\\hoxen-glimp\\' "$tmp/help.txt" || fail "--help names no %APPDATA%: $(cat "$tmp/help.txt")"
(cd "$run_dir" && "$HG_WINE" "$game_exe" --version) >"$tmp/version.txt" 2>&1 || fail "--version: exit $?"
grep -qx 'hoxen-glimp [0-9.]*' "$tmp/version.txt" && grep -q '^build: AMD64 Windows' "$tmp/version.txt" ||
    fail "--version: $(cat "$tmp/version.txt")"
(cd "$run_dir" && "$HG_WINE" "$game_exe" --fast) >"$tmp/bad.txt" 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "a bad option: exit code $rc"
grep -q '^hoxen-glimp: unknown option --fast' "$tmp/bad.txt" || fail "a bad option: $(cat "$tmp/bad.txt")"
echo "ok: --help, --version and a bad option reach the shell, exit codes 0, 0, 2"

# ---------------------------------------------------------------- a data file missing
mv "$run_dir/ql8_snd.dat" "$tmp/"
start_game
box=$(find_window 'ファイルエラー' 30)
[ -n "$box" ] || fail "no box called ファイルエラー within 30 s"
sleep 0.5
screen_shot "$artifacts/win-missing-file.png"
xdotool windowfocus "$box" 2>/dev/null
hold_key Return
wait_for_exit "$game_pid" 20
game_pid=""
[ "$game_rc" -eq 1 ] || fail "after the missing-file box: exit code $game_rc, not 1"
grep -qF 'ファイル：ql8_snd.dat が見つかりません！ (File error: file ql8_snd.dat not found)' "$tmp/game.log" ||
    fail "the box's text is not in the log"
echo "ok: the missing-file box came up, and OK ended the game with exit code 1"
mv "$tmp/ql8_snd.dat" "$run_dir/"

# ---------------------------------------------------------------- no sound, about box, full screen
start_game
win=$(find_window 'Hoxen Glimp!' 30)
[ -n "$win" ] || fail "no window called \"Hoxen Glimp!\" within 30 s"
set -- $(geometry "$win")
place="$1 $2"
wait_until 30 "a picture in the game window" shows_picture
wait_until 10 "a line for the missing sound device" grep -q 'no sound device' "$tmp/game.log"
[ "$(grep -c 'no sound device' "$tmp/game.log")" -eq 1 ] ||
    fail "not one line for the missing sound device: $(cat "$tmp/game.log")"
xdotool windowfocus "$win" 2>/dev/null
hold_key F1
about=$(find_window 'Hoxen Glimp! について' 10)
[ -n "$about" ] || fail "F1 opened no about box"
sleep 0.5
screen_shot "$artifacts/win-about.png"
# Escape does nothing: only the button closes the box.
xdotool windowfocus "$about" 2>/dev/null
hold_key Escape
sleep 0.5
xwininfo -id "$about" >/dev/null 2>&1 || fail "Escape closed the about box"
kill -0 "$game_pid" 2>/dev/null || fail "Escape in the about box ended the game"
hold_key Return
tries=0
while xwininfo -id "$about" 2>/dev/null | grep -q 'IsViewable'; do
    tries=$((tries + 1))
    [ "$tries" -le 50 ] || fail "Return left the about box open"
    sleep 0.1
done
echo "ok: the about box opened with F1, stayed through Escape and closed with its button"

xdotool windowfocus "$win" 2>/dev/null
press_until F11 "F11 to take the whole 1024x768 screen" client_size window_is 1024x768 "0 0"
wait_until 10 "F11: the picture scaled by 3 and centred on black ($tmp/check.txt)" \
    shot_shows "$artifacts/win-full-screen.png" 0 0 1024 768 3
xdotool keydown alt
hold_key Return
xdotool keyup alt
wait_until 10 "Alt+Enter to give the window back at 320x240 at $place" window_is 320x240 "$place"
echo "ok: F11 took the whole screen at a whole factor, Alt+Enter gave the window back at its place"

# D: the next row, the 640 x 480 window with the picture doubled, at the same place.
press_until d "D to make the window 640x480 at $place" client_size window_is 640x480 "$place"
wait_until 10 "D: the picture doubled in the 640 x 480 window ($tmp/check.txt)" \
    shot_shows "$artifacts/win-row-1.png" $place 640 480 2
echo "ok: D made the window 640 x 480 at its place, the picture doubled"

# F12: the picture as a PNG in the Pictures folder, named in the log.
hold_key F12
wait_until 10 "F12 to name its screenshot in the log" grep -q '^screenshot: ' "$tmp/game.log"
shot=$(sed -n 's/^screenshot: //p' "$tmp/game.log" | tail -n 1)
[ -n "$shot" ] || fail "F12 wrote no screenshot: $(cat "$tmp/game.log")"
case "$shot" in
    *'\Pictures\hoxen-glimp\'*.png) ;;
    *) fail "F12 wrote $shot, not into Pictures\hoxen-glimp" ;;
esac
unix_shot=$("$HG_WINE" winepath -u "$shot" 2>/dev/null)
"$python" - "$unix_shot" <<'PY' || fail "F12: $unix_shot is not the 320 x 240 picture"
import sys
from PIL import Image
assert Image.open(sys.argv[1]).size == (320, 240)
PY
rm -f "$unix_shot"
echo "ok: F12 wrote the picture into Pictures\hoxen-glimp"

hold_key Escape 0.2
wait_for_exit "$game_pid" 20
game_pid=""
[ "$game_rc" -eq 0 ] || fail "Escape: exit code $game_rc"
echo "ok: Escape ended the game"
