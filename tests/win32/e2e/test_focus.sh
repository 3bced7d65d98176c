#!/bin/sh
# hoxen-glimp.exe in wine under Xvfb with a window manager (openbox), as on a desktop: while
# another window is active the game stands still (WM_KILLFOCUS stops its tick), and it goes
# on when its window is active again. Skipped (77) without Xvfb, openbox, xdotool, xmessage,
# xwd or convert.
set -u
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin win-focus Xvfb openbox xdotool xmessage xwininfo xwd convert timeout wine
. "$HG_SOURCE_DIR/tests/win32/e2e/lib.sh"
[ -f "$game_exe" ] || skip "$game_exe was not built"

start_wine_display
start_wm
run_dir="$tmp/run"
copy_data "$run_dir"
no_sound_device

# Whether the picture in the client area $1 changes within a second.
moving() {
    screen_shot "$tmp/a.png"
    sleep 1
    screen_shot "$tmp/b.png"
    [ "$(compare -metric AE -extract "$1" "$tmp/a.png" "$tmp/b.png" null: 2>&1)" != 0 ]
}
still() {
    ! moving "$1"
}

start_game
win=$(find_window 'Hoxen Glimp!' 30)
[ -n "$win" ] || fail "no window called \"Hoxen Glimp!\" within 30 s"
xdotool windowactivate --sync "$win" 2>/dev/null
wait_until 30 "a picture in the game window" shows_picture
set -- $(geometry "$win")
area="$3x$4+$1+$2"
wait_until 10 "the game to move with its window active" moving "$area"

xmessage -geometry +700+500 "another window" &
other_pid=$!
other=$(find_window xmessage 10)
[ -n "$other" ] || fail "no other window"
xdotool windowactivate --sync "$other" 2>/dev/null
wait_until 10 "the game to stand still while another window is active" still "$area"
echo "ok: the game stood still while another window was active"

xdotool windowactivate --sync "$win" 2>/dev/null
wait_until 10 "the game to go on when its window is active again" moving "$area"
echo "ok: the game went on when its window was active again"
kill "$other_pid" 2>/dev/null

hold_key Escape 0.2
wait_for_exit "$game_pid" 20
game_pid=""
[ "$game_rc" -eq 0 ] || fail "Escape: exit code $game_rc"
