#!/bin/sh
# Without a sound device the real program says so in one line, "no sound device: sound off",
# and the audio library prints nothing: SDL's ALSA driver is made to look for a card that
# no machine has. The game still runs and ends with Escape. Skipped (77) without Xvfb,
# xdotool, xwd, convert or the executable.
set -u
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin nosound Xvfb xdotool xwd convert
e2e_built "$game"

start_xvfb
copy_data "$tmp/run"
SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 start_game "$tmp/run" "$game"
game_window
end_with_escape
[ "$game_rc" -eq 0 ] || fail "exit code $game_rc"
[ "$(cat "$tmp/game.log")" = "no sound device: sound off" ] ||
    fail "the output is not the one line \"no sound device: sound off\""
echo "ok: one line without a sound device"
