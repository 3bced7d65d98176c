#!/bin/sh
# Measures the real program in a race at full speed: hoxen-glimp-measure (configure with
# -DHG_MEASURE_TICKS=ON) in a virtual X display (SDL's software renderer for the about box),
# sound on through SDL's disk driver, driven by xdotool (S, then Space held), once in display
# row 0 and once in row 1. For each run it reports
#   cpu      the share of one core the game used while racing (utime + stime / wall time)
#   rss      peak resident memory (VmHWM) at the end of the run
#   startup  from starting the program to its first presented frame
#   ticks    median and 99th percentile of the intervals between ticks while racing
#   present  median and 99th percentile of one presentation while racing (the conversion
#            through the palette and the upload): its CPU time, and its wall time, which
#            includes waiting for the X server
#   gaps     the wave output's underruns: callback runs that found no block queued
# With --m-latency it measures instead how long M takes to reach the sound device: in a race
# in row 0, M is pressed 20 times at uneven intervals, and for each press the time from the
# tick that acts on the key to the moment the device plays silence (sound switched off) or
# plays a block again (switched on).
#
# Usage: tools/measure.sh [-b BUILD_DIR] [-t SECONDS] [--audio | --m-latency]
#   -b BUILD_DIR  where hoxen-glimp-measure was built (default: build/measure)
#   -t SECONDS    racing time of each run (default: 30)
#   --audio       one long run instead: row 0 for 300 s (or -t), for the audio gaps
#   --m-latency   the latency of M, as above
# Needs Xvfb and xdotool.
set -u

here=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$here/build/measure"
seconds=30
rows="0 1"
while [ $# -gt 0 ]; do
    case "$1" in
        -b) build_dir=$2; shift 2 ;;
        -t) seconds=$2; shift 2 ;;
        --audio) rows=0; audio=1; shift ;;
        --m-latency) m_latency=1; shift ;;
        -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
        *) echo "measure.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
[ "${audio:-0}" = 1 ] && [ "$seconds" = 30 ] && seconds=300

for tool in Xvfb xdotool timeout awk sort; do
    command -v "$tool" >/dev/null 2>&1 || { echo "measure.sh: $tool is missing" >&2; exit 2; }
done
game="$(cd "$build_dir" 2>/dev/null && pwd)/hoxen-glimp-measure"
if [ ! -x "$game" ]; then
    echo "measure.sh: no $game; build it with" >&2
    echo "  cmake -S $here -B $build_dir -DHG_MEASURE_TICKS=ON" >&2
    echo "  cmake --build $build_dir --target hoxen-glimp-measure" >&2
    exit 2
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/hg-measure.XXXXXX") || exit 1
xvfb_pid=""
game_pid=""
cleanup() {
    xdotool keyup space 2>/dev/null
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "measure.sh: $*" >&2
    [ -s "$tmp/game.log" ] && grep -v '^measure: \(tick\|present \)' "$tmp/game.log" >&2
    exit 1
}

# Ends the game as SIGTERM does, with exit code 0: any other means it died while measured.
stop_game() {
    kill -TERM "$game_pid"
    wait_for_exit "$game_pid" 10
    game_pid=""
    [ "$game_rc" -eq 0 ] || fail "the game ended with exit code $game_rc while measured"
}

HG_SOURCE_DIR=$here
. "$here/tests/e2e/lib.sh"

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# utime + stime of process $1, in clock ticks.
cpu_ticks() {
    awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# The settings file: f_snd (int16), two bytes of padding, d_mode (int32), best (int32),
# little-endian. The best lap is the default, 5940000 = 0x5AA320.
write_config() {
    printf "\001\000\000\000\\$(printf '%03o' "$2")\000\000\000\040\243\132\000" >"$1/quorl008.cfg"
}

# Median and 99th percentile (nearest rank) of the numbers on standard input, with $1
# decimals, followed by the count and the word $2.
spread() {
    sort -n | awk -v d="$1" -v what="$2" '
        { v[NR] = $1 }
        END {
            if (NR == 0) { print "no " what; exit }
            m = int((NR + 1) / 2); p = int(NR * 0.99 + 0.999999)
            printf "median %." d "f ms, p99 %." d "f ms (%d %s)", v[m], v[p], NR, what
        }'
}

# The intervals between the tick times in $1.
tick_intervals() {
    awk 'NR > 1 { print $1 - t } { t = $1 }' "$1" | spread 1 intervals
}

# One run in display row $1, racing for $seconds.
measure_row() {
    run="$tmp/run$1"
    copy_data "$run"
    write_config "$run" "$1"
    mkdir -p "$tmp/home$1"
    start=$(now_ms)
    (cd "$run" && HOME="$tmp/home$1" XDG_CONFIG_HOME="$tmp/home$1/.config" \
        SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        exec "$game") 2>"$tmp/game.log" >/dev/null &
    game_pid=$!
    win=$(timeout 20 xdotool search --sync --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
    [ -n "$win" ] || fail "no game window within 20 s"
    xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
    sleep 1
    hold_key s 0.15
    xdotool keydown space
    sleep 1  # up to speed
    ticks_before=$(grep -c '^measure: tick' "$tmp/game.log")
    presents_before=$(grep -c '^measure: present ' "$tmp/game.log")
    cpu_before=$(cpu_ticks "$game_pid")
    wall_before=$(now_ms)
    sleep "$seconds"
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended while measured"
    cpu_after=$(cpu_ticks "$game_pid")
    wall_after=$(now_ms)
    ticks_after=$(grep -c '^measure: tick' "$tmp/game.log")
    presents_after=$(grep -c '^measure: present ' "$tmp/game.log")
    hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$game_pid/status")
    xdotool keyup space
    stop_game

    grep '^measure: tick' "$tmp/game.log" | sed -n "$((ticks_before + 1)),${ticks_after}p" |
        awk '{ print $3 }' >"$tmp/ticks"
    grep '^measure: present ' "$tmp/game.log" |
        sed -n "$((presents_before + 1)),${presents_after}p" >"$tmp/presents"
    first=$(awk '/^measure: first-present/ { printf "%.0f", $3; exit }' "$tmp/game.log")
    gaps=$(awk '/^measure: underruns/ { print $3 }' "$tmp/game.log")
    hz=$(getconf CLK_TCK)
    echo "row $1, ${seconds} s racing:"
    awk -v c=$((cpu_after - cpu_before)) -v hz="$hz" -v w=$((wall_after - wall_before)) \
        'BEGIN { printf "  cpu      %.1f %% of one core\n", 100 * c / hz / (w / 1000) }'
    awk -v k="$hwm" 'BEGIN { printf "  rss      %.1f MiB peak (VmHWM)\n", k / 1024 }'
    echo "  startup  $((${first:-0} - start)) ms to the first presented frame"
    echo "  ticks    $(tick_intervals "$tmp/ticks")"
    echo "  present  cpu $(awk '{ print $4 }' "$tmp/presents" | spread 3 presentations)"
    echo "           wall $(awk '{ print $3 }' "$tmp/presents" | spread 3 presentations)"
    echo "  gaps     ${gaps:-?} audio underruns"
    rm -rf "$run" "$tmp/home$1"
}

# M pressed 20 times in a race; the latency of each switch off and on.
measure_m_latency() {
    run="$tmp/run-m"
    copy_data "$run"
    write_config "$run" 0
    mkdir -p "$tmp/home-m"
    (cd "$run" && HOME="$tmp/home-m" XDG_CONFIG_HOME="$tmp/home-m/.config" \
        SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null \
        exec "$game") 2>"$tmp/game.log" >/dev/null &
    game_pid=$!
    win=$(timeout 20 xdotool search --sync --name '^Hoxen Glimp!$' 2>/dev/null | head -n 1)
    [ -n "$win" ] || fail "no game window within 20 s"
    xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
    sleep 1
    hold_key s 0.15
    sleep 2
    for i in $(seq 0 19); do
        hold_key m 0.1
        # 1.2 s and a varying part, so that the presses fall at every place of a block
        sleep "$(awk -v i="$i" 'BEGIN { printf "%.3f", 1.2 + (i * 0.0731) % 0.19 }')"
    done
    stop_game
    # M is virtual-key 77. The presses switch the sound off, on, off, ... The tick after the
    # key acts on it.
    awk '
        $2 == "key" && $3 == 77 { want = (n++ % 2 == 0) ? "silence" : "sound"; t = 0; next }
        $2 == "tick" && want != "" && t == 0 { t = $3; next }
        $2 == "audio" && $3 == want && t > 0 { print want, $4 - t; want = "" }
    ' "$tmp/game.log" >"$tmp/latency"
    echo "M, from the tick that acts on it to the device (SDL disk driver; 2 blocks = 371.5 ms):"
    for what in silence sound; do
        awk -v w="$what" '$1 == w { print $2 }' "$tmp/latency" | sort -n | awk -v w="$what" '
            { v[NR] = $1 }
            END {
                if (NR == 0) { print "  " w ": none measured"; exit }
                printf "  %-8s min %.0f ms, median %.0f ms, max %.0f ms (%d presses)\n",
                    (w == "silence" ? "off" : "on"), v[1], v[int((NR + 1) / 2)], v[NR], NR
            }'
    done
    rm -rf "$run" "$tmp/home-m"
}

start_xvfb
echo "machine: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores"
if [ "${m_latency:-0}" = 1 ]; then
    measure_m_latency
    exit 0
fi
for row in $rows; do
    measure_row "$row"
done
