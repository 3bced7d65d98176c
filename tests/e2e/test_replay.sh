#!/bin/sh
# Replays from the real window: a race flown in the real program under Xvfb (keys from
# xdotool) is kept as quorl008-last.hgr in the settings directory; hg-run plays it back
# headless through every state check, and one of its frames is the very picture the window
# showed during the race; hoxen-glimp --replay plays it in the window to its end and leaves
# the settings file alone. Skipped (77) without Xvfb, xdotool, import (ImageMagick) and
# python3 with PIL.
set -u
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin replay Xvfb xdotool xwd convert import python3
e2e_python PIL
e2e_built "$game" "$hg_run"

start_xvfb
copy_data "$tmp/run"
export XDG_CONFIG_HOME="$tmp/xdg"
kept="$XDG_CONFIG_HOME/hoxen-glimp"

# ---------------------------------------------------------------- a race in the window
start_game "$tmp/run" "$game"
game_window
# The flight: 2 s at full speed, 0.6 s nose down, 1.5 s on; the picture the window shows
# then (clock and speed bar included); half a second on, Q with Space leaves the race, and a
# second on the title before Escape.
hold_key s
xdotool keydown space
sleep 2
xdotool keydown Up
sleep 0.6
xdotool keyup Up
sleep 1.5
import -window "$win" "$tmp/window.png" || fail "no picture of the window"
sleep 0.5
xdotool keydown q
sleep 0.3
xdotool keyup q space
sleep 1
end_with_escape
[ "$game_rc" -eq 0 ] || fail "the race in the window ended with $game_rc"
[ -f "$kept/quorl008-last.hgr" ] || fail "no quorl008-last.hgr in $kept"
[ -f "$kept/quorl008-best.hgr" ] && fail "a best lap kept, but no lap was flown"
cp "$kept/quorl008.cfg" "$tmp/settings-before" 2>/dev/null || cp "$tmp/run/quorl008.cfg" "$tmp/settings-before"

# ---------------------------------------------------------------- played back headless
"$hg_run" --dir "$tmp/run" --replay "$kept/quorl008-last.hgr" --verify --no-settings \
    --frames "$tmp/frames" >"$tmp/verify.txt" 2>"$tmp/verify.err" ||
    fail "hg-run --verify: $(cat "$tmp/verify.txt" "$tmp/verify.err")"
checks=$(sed -n 's/.* \([0-9]*\) checks passed/\1/p' "$tmp/verify.txt")
[ "${checks:-0}" -ge 2 ] || fail "only ${checks:-0} state checks passed: $(cat "$tmp/verify.txt")"
frame=$(shows_frame_of "$tmp/window.png" 0 0 320 240 "$tmp/frames") ||
    fail "no frame of the replay is the window's picture"
echo "ok: the window's picture is $frame of the replay"
echo "ok: the race kept from the window plays back headless, $checks state checks passed"

# ---------------------------------------------------------------- played back in the window
settings="$kept/quorl008.cfg"
[ -f "$settings" ] || settings="$tmp/run/quorl008.cfg"
# An atomic write would give the file another inode.
before=$(stat -c '%i %Y %s' "$settings")
start_game "$tmp/run" "$game" --replay "$kept/quorl008-last.hgr"
wait_for_exit "$game_pid" 60
game_pid=""
[ "$game_rc" -eq 0 ] || fail "hoxen-glimp --replay ended with $game_rc"
[ "$(stat -c '%i %Y %s' "$settings")" = "$before" ] || fail "the replay touched $settings"
cmp -s "$settings" "$tmp/settings-before" || fail "the replay changed $settings"
echo "ok: hoxen-glimp --replay played the race to its end and left the settings alone"

# A file that is not a replay is refused with a message.
printf 'not a replay' >"$tmp/bad.hgr"
(cd "$tmp/run" && SDL_AUDIODRIVER=dummy "$game" --replay "$tmp/bad.hgr") >"$tmp/bad.log" 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "a foreign file: exit code $rc"
grep -q "not a replay file" "$tmp/bad.log" || fail "a foreign file: $(cat "$tmp/bad.log")"
echo "ok: a foreign file is refused"
