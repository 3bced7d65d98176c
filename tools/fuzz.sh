#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each on one core.
#   tools/fuzz.sh [SECONDS] [TARGET...]   each target for SECONDS seconds (default 12) from
#                                         its committed seed corpus, in a scratch copy
#   tools/fuzz.sh --long [TARGET...]      each target for 10 minutes, starting from the seed
#                                         corpus merged with what earlier long runs found
#                                         (kept in build/fuzz/corpus/)
# At the end each target's rate (executions per second) is printed. A crash or a timeout
# leaves its input in build/fuzz/artifacts/ and fails the run; the tree stays as it is.
# Each target runs on one core, the last one or HG_FUZZ_CORE's.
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
# Each target runs on one core: the last one, or HG_FUZZ_CORE.
core=${HG_FUZZ_CORE:-$(($(nproc --all 2>/dev/null || echo 1) - 1))}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHG_FUZZ=ON \
    -DHG_BUILD_SDL=OFF -DHG_BUILD_TESTS=OFF -DHG_BUILD_BENCH=OFF >/dev/null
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

summary=""
for t in "${targets[@]}"; do
    work=$(mktemp -d)
    scratch+=("$work")
    corpus="$work/corpus"
    mkdir -p "$corpus"
    if [ "$long" -eq 1 ]; then
        # The long runs keep what they find: merged with the seeds, it is the next start.
        kept="$top/build/fuzz/corpus/$t"
        mkdir -p "$kept"
        "build/fuzz/fuzz/$t" -merge=1 "$corpus" "fuzz/corpus/$t" "$kept" >"$work/merge.log" 2>&1 ||
            { tail -n 20 "$work/merge.log"; echo "$t: the corpus merge failed" >&2; exit 1; }
    else
        cp -r "fuzz/corpus/$t/." "$corpus/" 2>/dev/null || true
    fi
    echo "== $t (${seconds}s)"
    status=0
    # shellcheck disable=SC2046
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        taskset -c "$core" "build/fuzz/fuzz/$t" -max_total_time="$seconds" \
        -timeout=60 -rss_limit_mb=2048 $(limits_of "$t") -artifact_prefix="$artifacts/" \
        -print_final_stats=1 "$corpus" >"$work/run.log" 2>&1 || status=$?
    grep -E 'ERROR|SUMMARY' "$work/run.log" || true
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/run.log")
    elapsed=$(grep -Eo 'Done [0-9]+ runs in [0-9]+ second' "$work/run.log" | grep -Eo '[0-9]+ second' |
        grep -Eo '[0-9]+' || echo "$seconds")
    [ "${elapsed:-0}" -gt 0 ] || elapsed=$seconds
    cov=$(grep -Eo 'cov: [0-9]+' "$work/run.log" | tail -n 1 | grep -Eo '[0-9]+' || echo "?")
    rate=$(( ${runs:-0} / elapsed ))
    line=$(printf '%-14s %10s executions in %4s s: %7s/s, coverage %s edges' "$t" "${runs:-0}" \
        "$elapsed" "$rate" "$cov")
    echo "$line"
    summary+="$line"$'\n'
    if [ "$long" -eq 1 ]; then
        "build/fuzz/fuzz/$t" -merge=1 "$kept" "$corpus" >"$work/merge.log" 2>&1 || true
    fi
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$work/run.log"
        echo "$t failed (exit $status); its input is in $artifacts/" >&2
        exit 1
    fi
done
echo "== fuzz rates (one core)"
printf '%s' "$summary"
