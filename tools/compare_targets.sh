#!/usr/bin/env bash
# Builds hg-run for x86-64 (this machine), aarch64 (run under qemu-aarch64), WebAssembly
# (run under node) and 64-bit Windows (run under wine), plays the same key timelines on each
# (the four runs of a timeline side by side) and compares their traces, PNG frames, WAVs,
# settings files, standard output and error, and the files each run left in its own copy of
# the run directory with x86-64's byte for byte. Prints the times and exits with 1 on any
# difference. tools/dev.sh targets installs the toolchains and runs this.
#
#   opening   no keys: the opening, the title screen and the demo, to frame 2,100, from a
#             settings file with a best lap
#   race      tools/targets/race.keys: S during the opening, a lap flown from the race's
#             preparation past the goal line, RETRY? and N back to the title screen; the
#             settings file starts absent and the game writes it at the end
#   replay    tools/targets/lap.hgr, the recording of that race, played back and verified:
#             its lap time and state hash (hg-run --verify) as well
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
. tools/side_by_side.sh
out=build/targets
targets=(x86-64 aarch64 wasm win64)

# Emscripten's optimiser runs under node and needs Debian's JavaScript modules, which a
# node from elsewhere does not search.
export NODE_PATH=/usr/share/nodejs

missing=()
for tool in cmake ninja python3 aarch64-linux-gnu-g++ qemu-aarch64 em++ node \
    x86_64-w64-mingw32-g++-posix wine; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "compare_targets.sh: missing ${missing[*]}; tools/dev.sh targets installs them" >&2
    exit 2
fi

# Runs target $1's hg-run with the remaining arguments.
hg_run() {
    local t=$1
    shift
    case "$t" in
        x86-64) build/x86-64/hg-run "$@" ;;
        aarch64) qemu-aarch64 -L /usr/aarch64-linux-gnu build/aarch64/hg-run "$@" ;;
        wasm) node --no-experimental-fetch build/web/hg-run.js "$@" ;;
        win64) tools/wine/run.sh build/windows/hg-run.exe "$@" ;;
    esac
}

# The configure preset that builds target $1's hg-run: Windows' is the one of the whole
# Windows build (its other programs and tests are not built here), which tools/dev.sh
# test has built just before.
configure_preset() {
    case "$1" in
        win64) echo windows ;;
        *) echo "$1" ;;
    esac
}

seconds_since() {
    awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'
}

declare -A took
for t in "${targets[@]}"; do
    start=$EPOCHREALTIME
    c=$(configure_preset "$t")
    cmake --preset "$c" -DHG_WERROR=ON >/dev/null
    log=$(mktemp)
    cmake --build --preset "$t" -j "$jobs" >"$log" 2>&1 || { cat "$log" >&2; rm -f "$log"; exit 1; }
    rm -f "$log"
    took[$t,build]=$(seconds_since "$start")
done

rm -rf "$out"
mkdir -p "$out"

# Sound on, display mode 0, best lap 1'23"45.
best_lap_settings() {
    printf '\001\000\000\000\000\000\000\000\372\105\001\000' >"$1"
}

# Wine's own messages in the standard error of the run in $1 are the emulator's, not the
# game's: a thread wine ends as the process exits can be cut off in the middle of
# "wine client error:ID: ...". Such lines go from log.txt to wine.txt and are named here.
set_wine_messages_apart() {
    local log=$1/log.txt
    grep -a '^wine client error:' "$log" >"$1/wine.txt" || { rm -f "$1/wine.txt"; return 0; }
    grep -av '^wine client error:' "$log" >"$log.game" || true
    mv "$log.game" "$log"
    echo "  (wine's own messages, left out of the log: $(tr '\n' ' ' <"$1/wine.txt"))"
}

race_ticks=$(sed -n 's/^# the run ends before tick \([0-9]*\)$/\1/p' tools/targets/race.keys)

# Plays timeline $1 on target $2 into $out/$1/$2, in a run directory of its own there: what
# the run leaves in it is compared too.
play() {
    local timeline=$1 t=$2 dir=$out/$1/$2 args=()
    mkdir -p "$dir/run"
    cp data/bgm.drm data/ql8_snd.dat data/ql8_wav.dat data/quorl008.wri "$dir/run/"
    case "$timeline" in
        opening)
            best_lap_settings "$dir/settings.cfg"
            args=(--ticks 1050)
            ;;
        race) args=(--ticks "$race_ticks" --keys "$top/tools/targets/race.keys") ;;
        replay) args=(--replay "$top/tools/targets/lap.hgr" --verify) ;;
    esac
    local start=$EPOCHREALTIME
    if ! hg_run "$t" --dir "$dir/run" "${args[@]}" --settings "$dir/settings.cfg" \
        --trace "$dir/trace.txt" --wav "$dir/audio.wav" --frames "$dir/frames" \
        >"$dir/stdout.txt" 2>"$dir/log.txt"; then
        echo "$timeline on $t: hg-run failed; the end of $dir/log.txt:" >&2
        tail -c 2000 "$dir/log.txt" >&2
        exit 1
    fi
    [ "$t" != win64 ] || set_wine_messages_apart "$dir"
    seconds_since "$start" >"$dir/took"
}

# Plays timeline $1 on every target side by side (each run keeps one core busy), and stops
# if any of them failed.
play_everywhere() {
    local timeline=$1 t
    side_by_side play "$timeline" -- "${targets[@]}" || exit 1
    for t in "${targets[@]}"; do
        took[$t,$timeline]=$(cat "$out/$timeline/$t/took")
    done
}

# Compares timeline $1 on target $2 with x86-64, pruning the target's frames that agree.
compare_with_x86_64() {
    echo "$1: $2 against x86-64"
    python3 tools/targets/compare.py --prune "$out/$1/x86-64" "$out/$1/$2"
}

status=0
for timeline in opening race replay; do
    play_everywhere "$timeline"
    if side_by_side compare_with_x86_64 "$timeline" -- "${targets[@]:1}"; then
        rm -rf "$out/$timeline"/*/frames
    else
        status=1
    fi
done

# The recording of the race plays back as the race itself ran.
if cmp -s "$out/race/x86-64/trace.txt" "$out/replay/x86-64/trace.txt"; then
    echo "replay: the recording gives the race's own trace"
else
    echo "replay: the recording's trace differs from the race's  <-- DIFFERS"
    status=1
fi

echo "CPU: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1), $jobs cores"
echo "Seconds, each timeline's runs side by side:"
printf '%-9s %9s %9s %9s %9s\n' target build opening race replay
for t in "${targets[@]}"; do
    printf '%-9s %8ss %8ss %8ss %8ss\n' "$t" "${took[$t,build]}" "${took[$t,opening]}" \
        "${took[$t,race]}" "${took[$t,replay]}"
done
echo "The recorded race on every target: $(cat "$out/replay/x86-64/stdout.txt" | tr '\n' ' ')"
if [ $status -ne 0 ]; then
    echo "The targets differ: $out/TIMELINE/TARGET/frames/ keep the differing frames."
fi
exit $status
