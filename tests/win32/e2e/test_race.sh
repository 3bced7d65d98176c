#!/bin/sh
# hoxen-glimp.exe in wine under Xvfb, raced with xdotool: the window's client area is
# 320 x 240; the keys of tools/targets/race.keys race from the opening into the tunnel;
# Escape in the race ends the game with exit code 0 and saves the settings in %APPDATA%\hoxen-glimp (the
# game's folder holds a read-only copy, as a folder the player cannot write would) beside
# the race's recording. The Linux build's hg-run plays that recording back through every
# state check; the window's picture, read back from the screen, is one of its frames pixel
# for pixel, and the sound the game played (an ALSA file device) is its audio byte for byte.
# Then the recorded lap of tools/targets/lap.hgr plays in the window to its goal line, and
# the window shows its frames. Skipped (77) without Xvfb, xdotool, xwd, convert or PIL.
set -u
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin win-race Xvfb xdotool xwininfo xwd convert timeout wine
. "$HG_SOURCE_DIR/tests/win32/e2e/lib.sh"
[ -f "$game_exe" ] || skip "$game_exe was not built"
hg_run="${HG_LINUX_HG_RUN:-}"
[ -x "$hg_run" ] || skip "no Linux hg-run (HG_LINUX_HG_RUN) to compare with"
e2e_python PIL

start_wine_display
run_dir="$tmp/run"
copy_data "$run_dir"
settings=$(wine_settings_dir)
# Sound on, display row 0, best lap 1'23"45: read from the game's folder, where it cannot be
# replaced.
printf '\001\000\000\000\000\000\000\000\372\105\001\000' >"$run_dir/quorl008.cfg"
# wine takes a file without write permission as read-only, for root as well.
chmod a-w "$run_dir/quorl008.cfg"
cp "$run_dir/quorl008.cfg" "$tmp/settings-before"
capture_sound_into "$tmp/sound.raw"

# ---------------------------------------------------------------- a race in the window
start_game
win=$(find_window 'Hoxen Glimp!' 30)
[ -n "$win" ] || fail "no window called \"Hoxen Glimp!\" within 30 s"
set -- $(geometry "$win")
[ "$3x$4" = "320x240" ] || fail "client area $3x$4, not 320x240"
area="$1 $2 $3 $4"
wait_until 30 "a picture in the game window" shows_picture
xdotool windowfocus "$win" 2>/dev/null
# The timeline holds S for one tick, which a game that is not ticking just then would not
# see: S is held for a while first, and the flight played from there.
hold_key s
grep -v ' S$' "$HG_SOURCE_DIR/tools/targets/race.keys" >"$tmp/flight.keys"
behind=$("$python" "$HG_SOURCE_DIR/tests/win32/e2e/play_keys.py" "$tmp/flight.keys" 400)
screen_shot "$tmp/race.png" || fail "no picture of the screen"
# Escape in the race: the race so far is kept, to the run's last tick.
hold_key Escape 0.2
wait_for_exit "$game_pid" 20
game_pid=""
[ "$game_rc" -eq 0 ] || fail "the race ended with exit code $game_rc"
echo "ok: a race in the window, the keys at most $behind ms behind their ticks"

[ -f "$settings/quorl008.cfg" ] || fail "no quorl008.cfg in %APPDATA%\\hoxen-glimp ($settings)"
[ "$(wc -c <"$settings/quorl008.cfg" | tr -d ' ')" -eq 12 ] || fail "the saved settings are not 12 bytes"
best=$(od -An -tu4 -j8 -N4 "$settings/quorl008.cfg" | tr -d ' ')
[ "$best" = 83450 ] || fail "the saved best lap is $best, not the 83450 ms read"
cmp -s "$run_dir/quorl008.cfg" "$tmp/settings-before" || fail "the read-only copy was changed"
[ -f "$settings/quorl008-last.hgr" ] || fail "no quorl008-last.hgr beside the settings"
leftover=$(ls -A "$settings" | grep -v -x -e quorl008.cfg -e quorl008-last.hgr)
[ -z "$leftover" ] || fail "left beside the settings: $leftover"
leftover=$(ls -A "$run_dir" | grep -v -x -e bgm.drm -e ql8_snd.dat -e ql8_wav.dat -e quorl008.wri -e quorl008.cfg)
[ -z "$leftover" ] || fail "left in the game's folder: $leftover"
echo "ok: Escape saved the settings in %APPDATA%\\hoxen-glimp beside the race's recording"

# ---------------------------------------------------------------- the Linux hg-run's view of it
"$hg_run" --dir "$run_dir" --replay "$settings/quorl008-last.hgr" --verify --no-settings \
    --frames "$tmp/frames" --wav "$tmp/replay.wav" >"$tmp/verify.txt" 2>"$tmp/verify.err" ||
    fail "hg-run --verify: $(cat "$tmp/verify.txt" "$tmp/verify.err")"
checks=$(sed -n 's/.* \([0-9]*\) checks passed/\1/p' "$tmp/verify.txt")
[ "${checks:-0}" -ge 4 ] || fail "only ${checks:-0} state checks passed: $(cat "$tmp/verify.txt")"
echo "ok: the recording plays back in the Linux hg-run, $checks state checks passed"

frame=$(shows_frame_of "$tmp/race.png" $area "$tmp/frames") ||
    fail "no frame of hg-run is the window's picture"
echo "ok: the window's picture is hg-run's $frame pixel for pixel"

"$python" - "$tmp/sound.raw" "$tmp/replay.wav" "$behind" <<'EOF' || fail "the sound played is not hg-run's"
import sys
BLOCK = 2048
SILENCE = 128
played = open(sys.argv[1], "rb").read()
wav = open(sys.argv[2], "rb").read()[44:]
behind = sys.argv[3]
# The recording keeps the race from the block the device was sent as it began; the device
# played the run before it too, in order. Where no sample was queued (wine or the game ran
# late) wine's device played silence: such runs stand between the game's samples and are
# not the game's. At the end the blocks still queued may be cut short by the reset, and
# what wine played of the last one padded with silence. A sample of the game's that
# differs or is missing parts the two.


def follow(start):
    """Walks the written samples through those played from start: how many of them were
    played in order, where the played ones parted from them, and the runs of silence played
    between them (the padding after the last is not one)."""
    i, j, gaps, inserted = 0, start, 0, 0
    while i < len(wav) and j < len(played):
        if played[j] == wav[i]:
            i, j = i + 1, j + 1
            continue
        if played[j] != SILENCE:
            break
        run = j
        while j < len(played) and played[j] == SILENCE:
            j += 1
        if j < len(played):
            gaps, inserted = gaps + 1, inserted + j - run
    return i, j, gaps, inserted


# Where the first block is silence and stands in a longer one, the start in that silence is
# where as much of it is left as the recording starts with.
lead = len(wav) - len(wav.lstrip(bytes([SILENCE])))
starts, at = [], played.find(wav[:BLOCK])
while at >= 0:
    first = at
    while played.startswith(wav[:BLOCK], at + 1):
        at += 1
    starts.append(min(at, max(first, at + BLOCK - lead)))
    at = played.find(wav[:BLOCK], at + 1)
if not starts:
    sys.exit("the recording's first block is not among the samples played")
done, parted, gaps, inserted = max((follow(start) for start in starts), key=lambda r: (r[0], -r[3]))
if done == len(wav) or (done >= len(wav) - 2 * BLOCK and parted == len(played)):
    late = f"; silence stood between them {gaps} times ({inserted} samples)" if gaps else ""
    print(f"ok: the {done} samples played from the race on are hg-run's{late};"
          f" the keys were at most {behind} ms behind their ticks")
    sys.exit(0)
then = f"played {played[parted:parted + 8].hex()}" if parted < len(played) else "played no more"
sys.exit(f"{len(wav)} samples written, {done} of them played in order (silence between them"
         f" {gaps} times), then the device {then} where the game wrote"
         f" {wav[done:done + 8].hex()} (the keys at most {behind} ms behind their ticks)")
EOF

# ---------------------------------------------------------------- a lap played in the window
"$hg_run" --dir "$run_dir" --replay "$HG_SOURCE_DIR/tools/targets/lap.hgr" --verify \
    --no-settings --frames "$tmp/lap-frames" >"$tmp/lap.txt" 2>/dev/null ||
    fail "hg-run could not play tools/targets/lap.hgr"
no_sound_device
start_game --replay "$HG_SOURCE_DIR/tools/targets/lap.hgr"
win=$(find_window 'Hoxen Glimp!' 30)
[ -n "$win" ] || fail "no window for the recorded lap within 30 s"
sleep 8
set -- $(geometry "$win")
screen_shot "$tmp/lap.png" || fail "no picture of the screen during the lap"
wait_for_exit "$game_pid" 60
game_pid=""
[ "$game_rc" -eq 0 ] || fail "hoxen-glimp.exe --replay ended with $game_rc"
frame=$(shows_frame_of "$tmp/lap.png" "$1" "$2" "$3" "$4" "$tmp/lap-frames") ||
    fail "the window did not show the lap's frames"
echo "ok: during the recorded lap the window showed $frame pixel for pixel"
echo "ok: $(head -n 1 "$tmp/lap.txt") played in the window to its end"
