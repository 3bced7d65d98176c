#!/bin/sh
# The real program in a virtual X display: one window called "Hoxen Glimp!" with a client
# area of 320 x 240, and Escape ends it with exit code 0 and the 12-byte settings file
# written in its directory. Skipped (77) without Xvfb, xdotool and xwininfo.
set -u

for tool in Xvfb xdotool xwininfo timeout; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing"; exit 77; }
done
: "${HG_BUILD_DIR:?}" "${HG_SOURCE_DIR:?}"
game="$(cd "$HG_BUILD_DIR" && pwd)/hoxen-glimp"
source_dir=$(cd "$HG_SOURCE_DIR" && pwd)
[ -x "$game" ] || { echo "skipped: $game was not built"; exit 77; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/hg-window.XXXXXX") || exit 1
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*"
    [ -s "$tmp/game.log" ] && { echo "--- the game's output:"; cat "$tmp/game.log"; }
    exit 1
}

# Xvfb picks a free display itself and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
tries=0
until [ -s "$tmp/display" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || fail "Xvfb did not start: $(cat "$tmp/xvfb.log")"
    sleep 0.1
done
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY

# The run directory with the four data files, or empty stand-ins where there are none yet.
mkdir "$tmp/run"
for f in bgm.drm ql8_snd.dat ql8_wav.dat quorl008.wri; do
    if [ -f "$source_dir/data/$f" ]; then
        cp "$source_dir/data/$f" "$tmp/run/"
    else
        : >"$tmp/run/$f"
    fi
done

(cd "$tmp/run" && SDL_AUDIODRIVER=dummy exec "$game") >"$tmp/game.log" 2>&1 &
game_pid=$!

win=$(timeout 20 xdotool search --sync --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
[ -n "$win" ] || fail "no window called \"Hoxen Glimp!\" within 20 s"

size=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
[ "$size" = "320x240" ] || fail "client area $size, not 320x240"

# Keys are polled once a tick: hold Escape long enough for a tick to see it.
xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
xdotool keydown Escape
sleep 0.2
xdotool keyup Escape

tries=0
while kill -0 "$game_pid" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || fail "still running 10 s after Escape"
    sleep 0.1
done
wait "$game_pid"
rc=$?
game_pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc"

cfg="$tmp/run/quorl008.cfg"
[ -f "$cfg" ] || fail "no quorl008.cfg in the run directory"
bytes=$(wc -c <"$cfg" | tr -d ' ')
[ "$bytes" -eq 12 ] || fail "quorl008.cfg has $bytes bytes, not 12"
echo "ok: window 320x240, Escape ends with 0, quorl008.cfg of 12 bytes"
