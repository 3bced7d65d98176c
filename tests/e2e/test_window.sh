#!/bin/sh
# The real program in a virtual X display: one window called "Hoxen Glimp!" with a client
# area of 320 x 240, and Escape ends it with exit code 0 and the 12-byte settings file
# written in its directory. An X error (hg-sdl-faults --x-error) is reported on standard
# error and the game goes on; when the X server ends, the settings are saved first. Skipped
# (77) without Xvfb, xdotool, xwininfo, xwd and convert.
set -u
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin window Xvfb xdotool xwininfo xwd convert od
e2e_built "$game" "$faults"

start_xvfb
copy_data "$tmp/run"
cfg="$tmp/run/quorl008.cfg"

start_game "$tmp/run" "$game"
game_window
has_size 320x240 || fail "client area $(client_size), not 320x240"
end_with_escape
[ "$game_rc" -eq 0 ] || fail "exit code $game_rc"
[ -f "$cfg" ] || fail "no quorl008.cfg in the run directory"
bytes=$(wc -c <"$cfg" | tr -d ' ')
[ "$bytes" -eq 12 ] || fail "quorl008.cfg has $bytes bytes, not 12"

# A request the X server refuses, once the window is up: Xlib's own handler would end the
# program there with exit code 1.
start_game "$tmp/run" "$faults" --x-error
game_window
end_with_escape
[ "$game_rc" -eq 0 ] || fail "after an X error: exit code $game_rc"
grep -q '^hoxen-glimp: X error: BadWindow' "$tmp/game.log" || fail "the X error was not reported"

# The X server ends under the game: the display row that D chose is saved before the
# program ends (with exit code 1, as Xlib ends it then).
start_game "$tmp/run" "$game"
game_window
press_until d "D to make the window row 1's 640x480" client_size has_size 640x480
stop_display
wait_for_exit "$game_pid" 10
game_pid=""
[ "$game_rc" -eq 1 ] || fail "with the display lost: exit code $game_rc, not 1"
grep -qxF "hoxen-glimp: the connection to the X display is lost" "$tmp/game.log" ||
    fail "the lost display was not reported"
row=$(saved_row "$cfg")
[ "$row" = 1 ] || fail "with the display lost the settings hold row $row, not 1"
echo "ok: window 320x240, Escape ends with 0, quorl008.cfg of 12 bytes; an X error is survived;"
echo "    a lost display keeps the settings"
