#!/bin/sh
# The real program in a virtual X display, played through with xdotool: the opening, the
# title screen, S to race, Space for a while, D to the 640 x 480 window, D into full screen
# (the window covers the screen), D on through the rows to row 1, Escape. The exit code is
# 0 and the settings file holds row 1. Screenshots go to $HG_BUILD_DIR/e2e-artifacts/.
# A window manager (openbox) runs, as on a desktop: full screen is the window manager's.
# Skipped (77) without Xvfb, openbox, xdotool, xwininfo, xwd and convert.
set -u

for tool in Xvfb openbox xdotool xwininfo xwd convert timeout od; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
done
: "${HG_BUILD_DIR:?}" "${HG_SOURCE_DIR:?}"
build_dir=$(cd "$HG_BUILD_DIR" && pwd)
game="$build_dir/hoxen-glimp"
[ -x "$game" ] || { echo "skipped: $game was not built"; exit 77; }
artifacts="$build_dir/e2e-artifacts"
mkdir -p "$artifacts"

. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin flow

start_xvfb
start_wm

copy_data "$tmp/run"

(cd "$tmp/run" && SDL_AUDIODRIVER=dummy exec "$game") >"$tmp/game.log" 2>&1 &
game_pid=$!
win=$(timeout 20 xdotool search --sync --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
[ -n "$win" ] || fail "no window called \"Hoxen Glimp!\" within 20 s"

shot() {
    xwd -root -silent | convert xwd:- "$artifacts/$1.png" || fail "screenshot $1"
}
client_size() {
    xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}
# Keys are polled once a tick: hold each long enough for a tick to see it.
press() {
    xdotool windowfocus "$win" 2>/dev/null
    hold_key "$1"
    sleep 0.35
}
expect_size() {
    size=$(client_size)
    [ "$size" = "$1" ] || fail "$2: client area $size, not $1"
}

sleep 1
shot 1-opening
sleep 3.5
shot 2-title
press s
xdotool windowfocus "$win" 2>/dev/null
xdotool keydown space
sleep 3
shot 3-race
xdotool keyup space
expect_size 320x240 "row 0"
press d
expect_size 640x480 "row 1"
shot 4-row1
press d
expect_size 1024x768 "row 2 (full screen)"
shot 5-fullscreen
for row in 3 4 5; do
    press d
    expect_size 1024x768 "row $row (full screen)"
done
press d
expect_size 320x240 "row 0, back from full screen"
press d
expect_size 640x480 "row 1 again"
press Escape

wait_for_exit "$game_pid" 10
rc=$game_rc
game_pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc"

cfg="$tmp/run/quorl008.cfg"
[ -f "$cfg" ] || fail "no quorl008.cfg in the run directory"
row=$(od -An -tu4 -j4 -N4 "$cfg" | tr -d ' ')
[ "$row" = "1" ] || fail "quorl008.cfg holds display row $row, not 1"
echo "ok: opening, title, race, rows 0 to 5 and back to 1, Escape; screenshots in $artifacts"
