#!/bin/sh
# The window around the picture, under Xvfb without a window manager and with openbox: each
# display row shows the picture whole, scaled by the largest whole factor that fits and
# centred on black (full-screen rows cover the screen either way); D keeps the client area's
# top-left where it was; a resized and a maximised window scale the picture up; Alt+Enter
# and F11 switch rows 1 and 5 both ways; F12 writes the picture as a PNG; a saved
# full-screen row is entered at start. Screenshots go to $HG_BUILD_DIR/e2e-artifacts/.
# Skipped (77) without Xvfb, openbox, wmctrl, xdotool, xwininfo, xwd, convert or a Python
# with PIL and numpy.
set -u

for tool in Xvfb openbox wmctrl xdotool xwininfo xwd convert timeout od; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
done
: "${HG_BUILD_DIR:?}" "${HG_SOURCE_DIR:?}"
build_dir=$(cd "$HG_BUILD_DIR" && pwd)
game="$build_dir/hoxen-glimp"
[ -x "$game" ] || { echo "skipped: $game was not built"; exit 77; }
artifacts="$build_dir/e2e-artifacts"
mkdir -p "$artifacts"

. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin fit
python=$(e2e_python PIL numpy) || { echo "skipped: no Python with PIL and numpy"; exit 77; }

# geometry: "X Y W H" of the game window's client area.
geometry() {
    xwininfo -id "$win" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }'
}
press() {
    xdotool windowfocus "$win" 2>/dev/null
    hold_key "$1"
    sleep 0.6
}
# expect NAME SIZE K [TOPLEFT]: the client area is SIZE (WxH) at TOPLEFT (X,Y) when given,
# and shows the picture scaled by K.
expect() {
    set -- "$@" ""
    g=$(geometry)
    set -- "$1" "$2" "$3" "$4" $g
    [ "$7x$8" = "$2" ] || fail "$wm $1: client area $7x$8, not $2"
    [ -z "$4" ] || [ "$5,$6" = "$4" ] || fail "$wm $1: client area at $5,$6, not $4"
    xwd -root -silent | convert xwd:- "$artifacts/fit-$wm-$1.png" || fail "screenshot $1"
    "$python" "$HG_SOURCE_DIR/tests/e2e/check_picture.py" "$artifacts/fit-$wm-$1.png" \
        "$5" "$6" "$7" "$8" "$3" >"$tmp/check.log" 2>&1 ||
        fail "$wm $1: $(cat "$tmp/check.log")"
}
start_game() {
    (cd "$tmp/run" && SDL_AUDIODRIVER=dummy XDG_PICTURES_DIR="$tmp/pictures" exec "$game") \
        >"$tmp/game.log" 2>&1 &
    game_pid=$!
    win=$(timeout 20 xdotool search --sync --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
    [ -n "$win" ] || fail "$wm: no window called \"Hoxen Glimp!\" within 20 s"
    sleep 5  # past the opening, whose picture has black edges
}
end_game() {
    press Escape
    wait_for_exit "$game_pid" 10
    game_pid=""
    [ "$game_rc" -eq 0 ] || fail "$wm: exit code $game_rc"
}
saved_row() {
    od -An -tu4 -j4 -N4 "$tmp/run/quorl008.cfg" | tr -d ' '
}

for wm in bare openbox; do
    start_xvfb
    [ "$wm" = openbox ] && start_wm
    rm -rf "$tmp/run" "$tmp/pictures"
    copy_data "$tmp/run"
    start_game
    set -- $(geometry)
    at="$1,$2"
    expect row0 320x240 1 "$at"
    press d
    expect row1 640x480 2 "$at"
    press d
    expect row2 1024x768 3 0,0
    press d
    expect row3 1024x768 3 0,0
    press d
    expect row4 1024x768 1 0,0
    press d
    expect row5 1024x768 2 0,0
    press d
    expect row0-again 320x240 1 "$at"

    xdotool windowsize "$win" 660 500
    sleep 0.6
    expect resized 660x500 2
    if [ "$wm" = openbox ]; then
        wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz
        sleep 0.8
        set -- $(geometry)
        [ "$3" -gt 960 ] && [ "$4" -gt 720 ] || fail "$wm: the maximised window is $3x$4"
        expect maximised "$3x$4" 3
    fi
    press d
    expect row1-again 640x480 2 "$at"

    press alt+Return
    expect alt-enter-row5 1024x768 2 0,0
    press alt+Return
    expect alt-enter-row1 640x480 2 "$at"
    press F11
    expect f11-row5 1024x768 2 0,0
    press F11
    expect f11-row1 640x480 2 "$at"

    press F12
    shot=$(sed -n 's/^screenshot: //p' "$tmp/game.log" | head -n 1)
    case "$shot" in
        "$tmp/pictures/hoxen-glimp/"*.png) ;;
        *) fail "$wm: F12 wrote no screenshot into \$XDG_PICTURES_DIR/hoxen-glimp" ;;
    esac
    "$python" -c "import sys; from PIL import Image; i = Image.open(sys.argv[1]);
sys.exit(0 if (i.size, i.mode) == ((320, 240), 'RGB') else f'{i.size} {i.mode}')" "$shot" ||
        fail "$wm: the screenshot is not a 320 x 240 true-colour PNG"

    end_game
    [ "$(saved_row)" = 1 ] || fail "$wm: the settings hold row $(saved_row), not 1"

    # A saved full-screen row is entered at start.
    printf '\001\000\000\000\005\000\000\000\040\243\132\000' >"$tmp/run/quorl008.cfg"
    start_game
    expect start-row5 1024x768 2 0,0
    end_game
    [ "$(saved_row)" = 5 ] || fail "$wm: the settings hold row $(saved_row), not 5"

    stop_display
done
echo "ok: rows 0 to 5, resized, maximised, Alt+Enter, F11 and F12, without and with a window manager"
