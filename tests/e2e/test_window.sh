#!/bin/sh
# The real program in a virtual X display: one window called "Hoxen Glimp!" with a client
# area of 320 x 240, and Escape ends it with exit code 0 and the 12-byte settings file
# written in its directory. An X error (hg-sdl-faults --x-error) is reported on standard
# error and the game goes on; when the X server ends, the settings are saved first. Skipped
# (77) without Xvfb, xdotool and xwininfo.
set -u

for tool in Xvfb xdotool xwininfo timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
done
: "${HG_BUILD_DIR:?}" "${HG_SOURCE_DIR:?}"
game="$(cd "$HG_BUILD_DIR" && pwd)/hoxen-glimp"
faults="$(cd "$HG_BUILD_DIR" && pwd)/hg-sdl-faults"
for exe in "$game" "$faults"; do
    [ -x "$exe" ] || { echo "skipped: $exe was not built"; exit 77; }
done

. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin window

start_xvfb

copy_data "$tmp/run"

(cd "$tmp/run" && SDL_AUDIODRIVER=dummy exec "$game") >"$tmp/game.log" 2>&1 &
game_pid=$!

win=$(timeout 20 xdotool search --sync --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
[ -n "$win" ] || fail "no window called \"Hoxen Glimp!\" within 20 s"

size=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" = "320x240" ] || fail "client area $size, not 320x240"

# Keys are polled once a tick: hold Escape long enough for a tick to see it.
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
hold_key Escape 0.2

wait_for_exit "$game_pid" 10
rc=$game_rc
game_pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc"

cfg="$tmp/run/quorl008.cfg"
[ -f "$cfg" ] || fail "no quorl008.cfg in the run directory"
bytes=$(wc -c <"$cfg" | tr -d ' ')
[ "$bytes" -eq 12 ] || fail "quorl008.cfg has $bytes bytes, not 12"

# A request the X server refuses, once the window is up: Xlib's own handler would end the
# program there with exit code 1.
(cd "$tmp/run" && SDL_AUDIODRIVER=dummy exec "$faults" --x-error) >"$tmp/game.log" 2>&1 &
game_pid=$!
win=$(timeout 20 xdotool search --sync --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
[ -n "$win" ] || fail "after an X error: no window within 20 s"
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
hold_key Escape 0.2
wait_for_exit "$game_pid" 10
game_pid=""
[ "$game_rc" -eq 0 ] || fail "after an X error: exit code $game_rc"
grep -q '^hoxen-glimp: X error: BadWindow' "$tmp/game.log" || fail "the X error was not reported"

# The X server ends under the game: the display row that D chose is saved before the
# program ends (with exit code 1, as Xlib ends it then).
(cd "$tmp/run" && SDL_AUDIODRIVER=dummy exec "$game") >"$tmp/game.log" 2>&1 &
game_pid=$!
win=$(timeout 20 xdotool search --sync --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
[ -n "$win" ] || fail "no window for the lost display within 20 s"
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
hold_key d
sleep 0.5
size=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" = "640x480" ] || fail "D made the window $size, not row 1's 640x480"
stop_display
wait_for_exit "$game_pid" 10
game_pid=""
[ "$game_rc" -eq 1 ] || fail "with the display lost: exit code $game_rc, not 1"
grep -qxF "hoxen-glimp: the connection to the X display is lost" "$tmp/game.log" ||
    fail "the lost display was not reported"
row=$(od -An -tu4 -j4 -N4 "$cfg" | tr -d ' ')
[ "$row" = 1 ] || fail "with the display lost the settings hold row $row, not 1"
echo "ok: window 320x240, Escape ends with 0, quorl008.cfg of 12 bytes; an X error is survived;"
echo "    a lost display keeps the settings"
