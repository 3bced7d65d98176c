#!/bin/sh
# Without a sound device the real program says so in one line, "no sound device: sound off",
# and the audio library prints nothing: SDL's ALSA driver is made to look for a card that
# no machine has. The game still runs and ends with Escape. Skipped (77) without Xvfb,
# xdotool or the executable.
set -u

for tool in Xvfb xdotool timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
done
: "${HG_BUILD_DIR:?}" "${HG_SOURCE_DIR:?}"
game="$(cd "$HG_BUILD_DIR" && pwd)/hoxen-glimp"
[ -x "$game" ] || { echo "skipped: $game was not built"; exit 77; }

. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin nosound

start_xvfb
copy_data "$tmp/run"
(cd "$tmp/run" && SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 exec "$game") >"$tmp/game.log" 2>&1 &
game_pid=$!
win=$(timeout 20 xdotool search --sync --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
[ -n "$win" ] || fail "no window called \"Hoxen Glimp!\" within 20 s"
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
sleep 1
hold_key Escape 0.2
wait_for_exit "$game_pid" 10
game_pid=""
[ "$game_rc" -eq 0 ] || fail "exit code $game_rc"
[ "$(cat "$tmp/game.log")" = "no sound device: sound off" ] ||
    fail "the output is not the one line \"no sound device: sound off\""
echo "ok: one line without a sound device"
