#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each on one core.
#   tools/fuzz.sh [SECONDS] [TARGET...]   each target for SECONDS seconds (default 12) from
#                                         its committed seed corpus, in a scratch copy
#   tools/fuzz.sh --long [TARGET...]      each target for 10 minutes, starting from the seed
#                                         corpus merged with what earlier long runs found
#                                         (kept in build/fuzz/corpus/)
# At the end each target's rate (executions per second) is printed. A crash or a timeout
# leaves its input in build/fuzz/artifacts/ and fails the run; the tree stays as it is.
# Each target runs on a core of its own: as many side by side as the run has cores (or on
# HG_FUZZ_CORE alone, one after the other).
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
long=0
seconds=12
if [ "${1:-}" = "--long" ]; then
    long=1
    seconds=600
    shift
elif [ $# -gt 0 ] && [[ "$1" =~ ^[1-9][0-9]*$ ]]; then  # libFuzzer takes 0 for no limit
    seconds=$1
    shift
fi
jobs=$(nproc 2>/dev/null || echo 2)
# The cores the run may use; each target runs alone on one of them.
if [ -n "${HG_FUZZ_CORE:-}" ]; then
    cores=("$HG_FUZZ_CORE")
else
    mapfile -t cores < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)), sep="\n")')
fi
# Ninja builds the libraries side by side, where make built them one after the other (23 s
# to 14 on two cores). A build directory that make was configured for is configured anew;
# the corpus the long runs keep there stays.
if [ -f build/fuzz/CMakeCache.txt ] &&
    ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build/fuzz/CMakeCache.txt; then
    rm -rf build/fuzz/CMakeCache.txt build/fuzz/CMakeFiles
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHG_FUZZ=ON -DHG_UNITY_BUILD=ON -DHG_BUILD_SDL=OFF -DHG_BUILD_TESTS=OFF -DHG_BUILD_BENCH=OFF \
    >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build build/fuzz -j "$jobs" --target "${targets[@]}"
artifacts="$top/build/fuzz/artifacts"
mkdir -p "$artifacts"

scratch=()
cleanup() {
    [ ${#scratch[@]} -eq 0 ] || rm -rf "${scratch[@]}"
}
trap cleanup EXIT

# Per target: extra options. Music texts up to 64 KiB (the index keeps every scan short);
# replay files of no more ticks than a short run.
limits_of() {
    case "$1" in
        fuzz_music) echo "-max_len=65536" ;;
        fuzz_replay) echo "-max_len=2048" ;;
        *) echo "" ;;
    esac
}

# Runs target $1 on core $2; its line of figures goes to $3, and its log stays beside it.
fuzz_one() {
    local t=$1 core=$2 out=$3 work corpus kept status=0
    work=$(dirname "$out")
    corpus="$work/corpus"
    mkdir -p "$corpus"
    if [ "$long" -eq 1 ]; then
        # The long runs keep what they find: merged with the seeds, it is the next start.
        kept="$top/build/fuzz/corpus/$t"
        mkdir -p "$kept"
        "build/fuzz/fuzz/$t" -merge=1 "$corpus" "fuzz/corpus/$t" "$kept" >"$work/merge.log" 2>&1 ||
            { tail -n 20 "$work/merge.log"; echo "$t: the corpus merge failed" >&2; return 1; }
    else
        cp -r "fuzz/corpus/$t/." "$corpus/" 2>/dev/null || true
    fi
    # shellcheck disable=SC2046
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        taskset -c "$core" "build/fuzz/fuzz/$t" -max_total_time="$seconds" \
        -timeout=60 -rss_limit_mb=2048 $(limits_of "$t") -artifact_prefix="$artifacts/" \
        -print_final_stats=1 "$corpus" >"$work/run.log" 2>&1 || status=$?
    local runs elapsed cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/run.log")
    elapsed=$(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$work/run.log" | grep -Eo '[0-9]+ second' |
        grep -Eo '[0-9]+' || echo "$seconds")
    [ "${elapsed:-0}" -gt 0 ] || elapsed=$seconds
    cov=$(grep -Eo 'cov: [0-9]+' "$work/run.log" | tail -n 1 | grep -Eo '[0-9]+' || echo "?")
    printf '%-14s %10s executions in %4s s: %7s/s, coverage %s edges\n' "$t" "${runs:-0}" \
        "$elapsed" "$(( ${runs:-0} / elapsed ))" "$cov" >"$out"
    if [ "$long" -eq 1 ]; then
        "build/fuzz/fuzz/$t" -merge=1 "$kept" "$corpus" >"$work/merge.log" 2>&1 || true
    fi
    return "$status"
}

# Each target's scratch directory, by target.
declare -A dir_of
for t in "${targets[@]}"; do
    dir_of[$t]=$(mktemp -d)
    scratch+=("${dir_of[$t]}")
done
# As many side by side as there are cores, each core taken by one at a time.
declare -A pid_core
failed=""
next=0
free_cores=("${cores[@]}")
while [ "$next" -lt ${#targets[@]} ] || [ ${#pid_core[@]} -gt 0 ]; do
    while [ "$next" -lt ${#targets[@]} ] && [ ${#free_cores[@]} -gt 0 ]; do
        t=${targets[$next]}
        core=${free_cores[0]}
        free_cores=("${free_cores[@]:1}")
        echo "== $t (${seconds}s, core $core)"
        fuzz_one "$t" "$core" "${dir_of[$t]}/line" &
        pid_core[$!]="$core $t"
        next=$((next + 1))
    done
    status=0
    wait -n -p done_pid "${!pid_core[@]}" || status=$?
    read -r core t <<<"${pid_core[$done_pid]}"
    unset "pid_core[$done_pid]"
    free_cores+=("$core")
    grep -E 'ERROR|SUMMARY' "${dir_of[$t]}/run.log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 40 "${dir_of[$t]}/run.log"
        echo "$t failed (exit $status); its input is in $artifacts/" >&2
        failed="$failed $t"
    fi
done
[ -z "$failed" ] || exit 1
echo "== fuzz rates (one core each)"
for t in "${targets[@]}"; do
    cat "${dir_of[$t]}/line"
done
