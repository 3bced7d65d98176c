#!/bin/sh
# The music as it leaves the game, against a mix computed independently from the bank and
# the music text (tools/listen.py): a race is started and left standing, so nothing but
# "PLAY" is mixed. Through hg-run's virtual wave device every sample must match; through the
# real executable with SDL's disk audio driver every block must come out whole and in order.
# The SDL half is skipped without Xvfb, xdotool or the executable.
set -u
. "$HG_SOURCE_DIR/tests/e2e/lib.sh"
e2e_begin music python3
e2e_built "$hg_run"

python3 "$HG_SOURCE_DIR/tools/listen.py" "$tmp/listen" "$HG_SOURCE_DIR/data" >/dev/null ||
    fail "tools/listen.py"

copy_data "$tmp/run"
printf '10 S\n11\n' >"$tmp/keys"
"$hg_run" --dir "$tmp/run" --ticks 400 --keys "$tmp/keys" --wav "$tmp/headless.wav" ||
    fail "hg-run"

# compare MODE CAPTURE REFERENCE: "exact" wants every sample from the reference's first block
# on; "blocks" wants the first 20 reference blocks whole and in order, gaps allowed.
compare() {
    python3 - "$@" <<'PY'
import sys, wave
mode, capture, reference = sys.argv[1:4]
def pcm(path):
    if path.endswith(".wav"):
        with wave.open(path) as w:
            return w.readframes(w.getnframes())
    return open(path, "rb").read()
got, want = pcm(capture), pcm(reference)
block = 2048
start = got.find(want[:block])
if start < 0:
    sys.exit("the first block of the music is not in the capture")
if mode == "exact":
    n = min(len(got) - start, len(want)) // block * block
    if n < 20 * block:
        sys.exit(f"only {n // block} blocks of music captured")
    if got[start:start + n] != want[:n]:
        bad = next(i for i in range(n) if got[start + i] != want[i])
        sys.exit(f"sample {bad} of the music differs: {got[start + bad]} against {want[bad]}")
    print(f"{n // block} blocks identical")
else:
    at = start
    for k in range(20):
        at = got.find(want[k * block:(k + 1) * block], at)
        if at < 0:
            sys.exit(f"music block {k} is missing or out of order")
        at += block
    print("20 blocks whole and in order")
PY
}
compare exact "$tmp/headless.wav" "$tmp/listen/music_PLAY.wav" || fail "headless mix"

for tool in Xvfb xdotool xwd convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "ok: headless; SDL skipped ($tool is missing)"; exit 0; }
done
[ -x "$game" ] || { echo "ok: headless; SDL skipped (not built)"; exit 0; }
start_xvfb
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$tmp/disk.raw" start_game "$tmp/run" "$game"
game_window
hold_key s
sleep 5  # the race's music, 27 blocks of it
end_with_escape
[ "$game_rc" -eq 0 ] || fail "exit code $game_rc"
compare blocks "$tmp/disk.raw" "$tmp/listen/music_PLAY.wav" || fail "SDL disk audio"
echo "ok: headless and SDL music match the independent mix"
