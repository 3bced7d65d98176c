#!/bin/sh
# The real program in a virtual X display, played through with xdotool: the opening, the
# title screen, S to race, Space for a while, D to the 640 x 480 window, D into full screen
# (the window covers the screen), D on through the rows to row 1, Escape. The exit code is
# 0 and the settings file holds row 1. Screenshots go to $HG_BUILD_DIR/e2e-artifacts/.
# A window manager (openbox) runs, as on a desktop: full screen is the window manager's.
# Skipped (77) without Xvfb, openbox, xdotool, xprop, xwininfo, xwd and convert.
set -u
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin flow Xvfb openbox xdotool xprop xwininfo xwd convert od
e2e_built "$game"

start_xvfb
start_wm
copy_data "$tmp/run"
start_game "$tmp/run" "$game"
game_window

shot() {
    xwd -root -silent | convert xwd:- "$artifacts/$1.png" || fail "screenshot $1"
}
# press KEY SIZE WHAT: the key brings the client area to SIZE.
press() {
    focus
    press_until "$1" "$3: a client area of $2" client_size has_size "$2"
}

shot 1-opening
# The opening lasts 185 frames, 2.2 s; the title follows (S starts a race from either).
sleep 3
shot 2-title
focus
hold_key s
xdotool keydown space
sleep 3  # racing with Space held
shot 3-race
xdotool keyup space
has_size 320x240 || fail "row 0: client area $(client_size), not 320x240"
press d 640x480 "row 1"
shot 4-row1
press d 1024x768 "row 2 (full screen)"
shot 5-fullscreen
for row in 3 4 5; do
    press d 1024x768 "row $row (full screen)"
done
press d 320x240 "row 0, back from full screen"
press d 640x480 "row 1 again"
end_with_escape
[ "$game_rc" -eq 0 ] || fail "exit code $game_rc"
cfg="$tmp/run/quorl008.cfg"
[ -f "$cfg" ] || fail "no quorl008.cfg in the run directory"
[ "$(saved_row "$cfg")" = 1 ] || fail "quorl008.cfg holds display row $(saved_row "$cfg"), not 1"
echo "ok: opening, title, race, rows 0 to 5 and back to 1, Escape; screenshots in $artifacts"
