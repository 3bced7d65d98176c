#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for SECONDS seconds
# (default 12) from its committed seed corpus. New inputs go to a scratch copy of the
# corpus, so the tree stays as it is. A crash leaves its input in build/fuzz/artifacts/.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
shift || true
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHG_FUZZ=ON \
    -DHG_BUILD_SDL=OFF -DHG_BUILD_TESTS=OFF -DHG_BUILD_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build build/fuzz -j "$jobs" --target "${targets[@]}"
mkdir -p build/fuzz/artifacts
for t in "${targets[@]}"; do
    work=$(mktemp -d)
    cp -r "fuzz/corpus/$t/." "$work/" 2>/dev/null || true
    echo "== $t (${seconds}s)"
    # Music texts up to 64 KiB: the scans are look-ups in the text's index, and a title is
    # played only until its music repeats.
    limits=()
    [ "$t" = fuzz_music ] && limits=(-max_len=65536)
    status=0
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "build/fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 "${limits[@]}" \
        -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 "$work" \
        >"$work.log" 2>&1 || status=$?
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|SUMMARY' "$work.log" || true
    [ "$status" -eq 0 ] || tail -n 40 "$work.log"
    rm -f "$work.log"
    rm -rf "$work"
    if [ "$status" -ne 0 ]; then
        echo "$t failed (exit $status)" >&2
        exit 1
    fi
done
