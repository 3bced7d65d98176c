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
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin fit Xvfb openbox wmctrl xdotool xprop xwininfo xwd convert od
e2e_built "$game"
e2e_python PIL numpy

# next_row NAME SIZE K [TOPLEFT]: D, and the next row shows as expect says.
next_row() {
    focus
    press_until d "$wm $1: the next row" _state _shows_row "$@"
    expect "$@"
}
# What D changes: the client area, and how large the picture is in it.
_state() {
    echo "$(geometry)"
}
_shows_row() {
    _name=$1 _size=$2 _k=$3 _at=${4:-}
    _shows "$_name"
}
# An event key (Alt+Enter, F11, F12): the game sees its press whenever it runs.
tap() {
    focus
    xdotool key "$1"
}
# expect NAME SIZE K [TOPLEFT]: waits until the client area is SIZE (WxH) at TOPLEFT (X,Y)
# when given, and shows the picture whole, scaled by K (the opening's picture has black
# edges: its first seconds do not count).
expect() {
    _name=$1 _size=$2 _k=$3 _at=${4:-}
    _t=0
    until _shows "$_name"; do
        _t=$((_t + 1))
        [ "$_t" -le 100 ] || fail "$wm $_name: $why"
        sleep 0.2
    done
}
_shows() {
    set -- $(geometry)
    why="client area $3x$4, not $_size"
    [ "$3x$4" = "$_size" ] || return 1
    why="client area at $1,$2, not $_at"
    [ -z "$_at" ] || [ "$1,$2" = "$_at" ] || return 1
    xwd -root -silent | convert xwd:- "$artifacts/fit-$wm-$_name.png" || fail "screenshot $_name"
    "$python" "$HG_SOURCE_DIR/tests/e2e/check_picture.py" "$artifacts/fit-$wm-$_name.png" \
        "$1" "$2" "$3" "$4" "$_k" >"$tmp/check.log" 2>&1 && return 0
    why=$(cat "$tmp/check.log")
    return 1
}
title() {
    xprop -id "$win" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'
}
title_says() {
    [ "$(title)" = "$1" ]
}
_maximised() {
    set -- $(geometry)
    [ "$3" -gt 960 ] && [ "$4" -gt 720 ]
}
start() {
    XDG_PICTURES_DIR="$tmp/pictures" start_game "$tmp/run" "$game"
    game_window
}
end_game() {
    end_with_escape
    [ "$game_rc" -eq 0 ] || fail "$wm: exit code $game_rc"
}

for wm in bare openbox; do
    start_xvfb
    [ "$wm" = openbox ] && start_wm
    rm -rf "$tmp/run" "$tmp/pictures"
    copy_data "$tmp/run"
    start
    set -- $(geometry)
    at="$1,$2"
    expect row0 320x240 1 "$at"
    next_row row1 640x480 2 "$at"
    next_row row2 1024x768 3 0,0
    next_row row3 1024x768 3 0,0
    next_row row4 1024x768 1 0,0
    next_row row5 1024x768 2 0,0
    next_row row0-again 320x240 1 "$at"

    xdotool windowsize "$win" 660 500
    expect resized 660x500 2
    if [ "$wm" = openbox ]; then
        wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz
        wait_until 10 "$wm: the window to be maximised" _maximised
        set -- $(geometry)
        [ "$3" -gt 960 ] && [ "$4" -gt 720 ] || fail "$wm: the maximised window is $3x$4"
        expect maximised "$3x$4" 3
    fi
    next_row row1-again 640x480 2 "$at"

    tap alt+Return
    expect alt-enter-row5 1024x768 2 0,0
    tap alt+Return
    expect alt-enter-row1 640x480 2 "$at"
    tap F11
    expect f11-row5 1024x768 2 0,0
    tap F11
    expect f11-row1 640x480 2 "$at"

    tap F12
    wait_until 10 "$wm: F12's screenshot" grep -q '^screenshot: ' "$tmp/game.log"
    shot=$(sed -n 's/^screenshot: //p' "$tmp/game.log" | head -n 1)
    case "$shot" in
        "$tmp/pictures/hoxen-glimp/"*.png) ;;
        *) fail "$wm: F12 wrote no screenshot into \$XDG_PICTURES_DIR/hoxen-glimp" ;;
    esac
    "$python" -c "import sys; from PIL import Image; i = Image.open(sys.argv[1]);
sys.exit(0 if (i.size, i.mode) == ((320, 240), 'RGB') else f'{i.size} {i.mode}')" "$shot" ||
        fail "$wm: the screenshot is not a 320 x 240 true-colour PNG"
    # A player who started the game from a menu learns where it went from the title, for a
    # while; the file is compressed (uncompressed it would take 230,454 bytes).
    wait_until 2 "$wm: the title to name the screenshot" title_says "Hoxen Glimp! - screenshot: $shot"
    [ "$(stat -c %s "$shot")" -lt 100000 ] || fail "$wm: the screenshot takes $(stat -c %s "$shot") bytes"
    wait_until 10 "$wm: the title back to the caption" title_says "Hoxen Glimp!"

    end_game
    [ "$(saved_row "$tmp/run/quorl008.cfg")" = 1 ] || fail "$wm: the settings hold row $(saved_row "$tmp/run/quorl008.cfg"), not 1"

    # A saved full-screen row is entered at start.
    printf '\001\000\000\000\005\000\000\000\040\243\132\000' >"$tmp/run/quorl008.cfg"
    start
    expect start-row5 1024x768 2 0,0
    end_game
    [ "$(saved_row "$tmp/run/quorl008.cfg")" = 5 ] || fail "$wm: the settings hold row $(saved_row "$tmp/run/quorl008.cfg"), not 5"

    stop_display
done
echo "ok: rows 0 to 5, resized, maximised, Alt+Enter, F11 and F12, without and with a window manager"
