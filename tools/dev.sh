#!/usr/bin/env bash
# The developer's entry point.
#   tools/dev.sh play   installs what is missing, builds the game and starts it
#   tools/dev.sh test   installs what is missing, builds and runs every test
#   tools/dev.sh web    installs what is missing, builds the game's web site into
#                       build/web/site/ and serves it on 127.0.0.1: on HG_WEB_PORT, or
#                       on the first free port from 8080 on
#   tools/dev.sh targets  installs the cross toolchains, compares x86-64, aarch64,
#                         WebAssembly and Windows runs of the game (tools/compare_targets.sh)
#   tools/dev.sh windows  installs what is missing (mingw-w64, wine, nsis), builds the Windows
#                         game, runs its tests under wine and writes
#                         build/windows/hoxen-glimp-VERSION-win64.zip and -setup.exe
#   tools/dev.sh deps   only installs what is missing
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
. tools/side_by_side.sh

# Building and playing: the compiler, CMake, Ninja, SDL2 and zlib, and Python for the icons.
# (The images, sounds and glyphs the generators make are committed.)
play_packages=(build-essential cmake ninja-build libsdl2-dev zlib1g-dev python3)
# And for the tests: GoogleTest and Google Benchmark, clang for the fuzzers, the generators'
# Python and fonts, a virtual X display with its tools, and the package's checkers.
test_packages=(
    "${play_packages[@]}" pkg-config
    googletest libgtest-dev libbenchmark-dev
    clang clang-format libclang-rt-14-dev
    python3-pil python3-numpy fonts-dejavu-core fonts-vlgothic
    xvfb xauth xdotool x11-utils x11-apps imagemagick openbox wmctrl sox
    dpkg-dev desktop-file-utils appstream man-db lintian
)
# The other targets hg-run is built for and compared on: aarch64 under qemu-user,
# WebAssembly under node, and 64-bit Windows under wine.
target_packages=(g++-aarch64-linux-gnu qemu-user emscripten nodejs g++-mingw-w64-x86-64-posix
    libz-mingw-w64-dev wine wine64)
# The Windows build (mingw-w64, zlib and GoogleTest's sources built for it), its tests under
# wine and Xvfb (the message boxes' Japanese in VL PGothic), its packages (zip, NSIS).
windows_packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 nsis
    xvfb xauth xdotool x11-utils x11-apps imagemagick fonts-vlgothic python3-pil python3-numpy
    unzip)
# The web build (Emscripten) and its browser tests (Debian's Chromium, driven from node).
web_packages=(emscripten chromium)

# A package counts as installed once it is unpacked and configured, even while the triggers
# of another package it set off are still to run.
installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null |
        grep -Eq '^install ok (installed|triggers-awaited|triggers-pending)$'
}

# apt-get, waiting while another package manager holds its locks (a desktop's automatic
# updates, say) instead of failing.
apt_get() {
    local sudo=() tries=0 log
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    log=$(mktemp)
    until DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@" \
        2>"$log"; do
        cat "$log" >&2
        if ! grep -q "Could not get lock\|Unable to lock" "$log" || [ $((tries += 1)) -ge 120 ]; then
            rm -f "$log"
            return 1
        fi
        echo "The package manager is busy; waiting." >&2
        sleep 5
    done
    cat "$log" >&2
    rm -f "$log"
}

# Installs those of the packages named that are missing, each once.
install_missing() {
    local missing=()
    for p in "$@"; do
        installed "$p" || [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
}

# npm comes with some nodes and is a package of its own with Debian's.
install_web() {
    install_missing "${web_packages[@]}"
    command -v npm >/dev/null || install_missing nodejs npm
}

# The site: the page, the game in WebAssembly and the data files, in the wasm preset's
# build (build/web), where the comparison of targets builds its hg-run.js beside it.
# Emscripten's tools run on node, and Debian puts their modules in /usr/share/nodejs, where a
# node from elsewhere does not look.
build_site() {
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    cmake --preset wasm "$@" >/dev/null
    cmake --build build/web -j "$jobs" --target site time-race-frames
}

# A test file of node's runner, named after its report when it fails.
node_test_file() {
    node --test "$1" || { echo "FAILED: $1"; return 1; }
}

# The site's page in headless Chromium: lock-step against this machine's hg-run (the
# optimised one of the x86-64 preset, which the Windows stage built), and in real time. The
# real-time file runs alone but for the soak at idle priority; the others wait for what the
# game shows however slowly it runs, and run side by side.
web_tests() {
    build_site -DHG_WERROR=ON
    python3 tools/check_deps.py "$top" build/web/hg-libraries.txt
    npm ci --prefix tests/web --no-audit --no-fund >/dev/null
    export HG_RUN="$top/build/x86-64/hg-run"
    node --test tests/web/realtime.test.mjs
    local f
    local -a others=()
    for f in tests/web/*.test.mjs; do
        [ "$f" = tests/web/realtime.test.mjs ] || others+=("$f")
    done
    side_by_side node_test_file -- "${others[@]}"
}

# The game reads its four data files from the current directory and writes its settings
# there: it runs in a directory of its own under the build tree.
run_dir() {
    local dir=$1
    mkdir -p "$dir"
    cp -f data/bgm.drm data/ql8_snd.dat data/ql8_wav.dat data/quorl008.wri "$dir"/
}

check_format() {
    local files
    files=$(git ls-files '*.cpp' '*.h')
    # shellcheck disable=SC2086
    clang-format --dry-run --Werror $files
}

# The committed images, sound files and box glyphs must be exactly what the generators make.
check_generated() {
    local tmp
    tmp=$(mktemp -d)
    mkdir -p "$tmp/assets" "$tmp/data"
    python3 tools/gen_images.py "$tmp/assets"
    python3 tools/gen_sounds.py "$tmp/data"
    python3 src/platform/box/gen_glyphs.py "$tmp/box_glyphs.cpp"
    local bad=0
    cmp -s "$tmp/box_glyphs.cpp" src/platform/box/generated/box_glyphs.cpp ||
        { echo "src/platform/box/generated/box_glyphs.cpp differs from its generator"; bad=1; }
    for f in "$tmp"/assets/*; do
        cmp -s "$f" "assets/$(basename "$f")" || { echo "assets/$(basename "$f") differs from its generator"; bad=1; }
    done
    for f in "$tmp"/data/*; do
        cmp -s "$f" "data/$(basename "$f")" || { echo "data/$(basename "$f") differs from its generator"; bad=1; }
    done
    rm -rf "$tmp"
    return $bad
}

# The presets build with warnings as errors: the same cache as a developer's own configure.
# The end-to-end tests spend most of their time waiting on what the game shows, so twice as
# many tests as cores run at a time.
build_and_test() {
    local preset=$1
    shift
    cmake --preset "$preset" "$@" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j $((jobs * 2))
}

# A seeded random player through every mode under ASan + UBSan, optimised so that many
# frames fit (a build of its own: the sanitizer preset's at -Og would take five times as
# long a frame): it fails on a sanitizer error, a leak or memory growth.
soak() {
    cmake -S . -B build/soak -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHG_SANITIZE=ON \
        -DHG_WERROR=ON -DHG_UNITY_BUILD=ON -DHG_BUILD_SDL=OFF -DHG_BUILD_TESTS=OFF \
        -DHG_BUILD_BENCH=OFF >/dev/null
    cmake --build build/soak -j "$jobs" --target hg-soak
    local home
    home=$(mktemp -d)
    HOME="$home" XDG_CONFIG_HOME="$home/config" ASAN_OPTIONS=detect_leaks=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 build/soak/hg-soak --seed 1 --frames "$1"
    rm -rf "$home"
}

# The soak keeps one core busy for a minute or more and waits on nothing, while the Windows
# end-to-end tests, waiting on the game in real time, leave nine tenths of the machine idle:
# it builds and plays beside them and the stages after, at idle priority, taking only the
# time they leave, and its report follows theirs. It keeps to one core: free to move
# between them, it made a build beside it a quarter slower; on one, a tenth. It runs in a
# process group of its own, which an early end of the run stops.
soak_pid=""
soak_log=""
start_soak() {
    local core
    core=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')
    soak_log=$(mktemp)
    echo "soak: built and played from here on, beside the tests, at idle priority on core $core"
    set -m
    (chrt --idle -p 0 "$BASHPID" >/dev/null && taskset -pc "$core" "$BASHPID" >/dev/null &&
        jobs=1 && soak "$1") >"$soak_log" 2>&1 &
    soak_pid=$!
    set +m
}
finish_soak() {
    local status=0
    wait "$soak_pid" || status=$?
    soak_pid=""
    cat "$soak_log"
    rm -f "$soak_log"
    return "$status"
}
stop_soak() {
    [ -n "$soak_pid" ] || return 0
    kill -- -"$soak_pid" 2>/dev/null || true
    wait "$soak_pid" 2>/dev/null || true
    soak_pid=""
    rm -f "$soak_log"
}

# One wine prefix for the whole run: made afresh at its first use (tools/wine/prefix.sh), in
# 10 s and 700 MB, and shared by the comparison of targets and the Windows tests.
fresh_wine_prefix() {
    export HG_WINEPREFIX="$top/build/wine"
    if [ -d "$HG_WINEPREFIX" ]; then
        WINEPREFIX="$HG_WINEPREFIX" wineserver -k 2>/dev/null || true
        rm -rf "$HG_WINEPREFIX" "$HG_WINEPREFIX.lock" "$HG_WINEPREFIX.wineboot"
    fi
}

# Making the prefix takes 10 s, nine of them waiting on wine: it is made beside the first
# stages instead of at the first Windows test. A prefix it failed to make is made again at
# its first use, which says why.
start_wine_prefix() {
    (tools/wine/run.sh --prefix >/dev/null 2>&1 || true) &
}

# A file system of 64 KiB that the Windows file service's test fills (HG_FULL_DISK), where
# this machine lets root mount one; the test is skipped elsewhere.
full_disk=""
mount_full_disk() {
    [ "$(id -u)" -eq 0 ] || return 0
    full_disk=$(mktemp -d)
    if mount -t tmpfs -o size=64k hg-full-disk "$full_disk" 2>/dev/null; then
        export HG_FULL_DISK="$full_disk"
    else
        rmdir "$full_disk"
        full_disk=""
    fi
}
unmount_full_disk() {
    [ -n "$full_disk" ] || return 0
    umount "$full_disk" && rmdir "$full_disk"
    full_disk=""
    unset HG_FULL_DISK
}

# The Windows unit tests start a wine process for each case. One wineserver serves them all,
# kept running from before the first to after the last, instead of one started and ended
# again whenever the tests pause; its services are started first with their output away
# from the tests', since a test whose wine process started them would otherwise not end
# (for ctest) until they do. The end-to-end tests then run alone, each with a server of its
# own on its own display. The command given, if any, runs between the two.
windows_tests() {
    local prefix status=0
    prefix=$(tools/wine/run.sh --prefix)
    WINEPREFIX="$prefix" wineserver -p </dev/null >/dev/null 2>&1
    tools/wine/run.sh cmd /c exit </dev/null >/dev/null 2>&1
    ctest --preset windows -j $((jobs * 2)) -E '^win32\.e2e\.' || status=$?
    WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    [ "$status" -eq 0 ] || return "$status"
    [ $# -eq 0 ] || "$@"
    ctest --preset windows -R '^win32\.e2e\.'
}

# The Windows game, its tests under wine and its packages. The end-to-end tests compare with
# the Linux build's hg-run; the command given, if any, runs just before them.
windows_stage() {
    cmake --preset x86-64 -DHG_WERROR=ON >/dev/null
    cmake --build --preset x86-64 -j "$jobs"
    cmake --preset windows -DHG_WERROR=ON >/dev/null
    cmake --build --preset windows -j "$jobs"
    mount_full_disk
    windows_tests "$@"
    unmount_full_disk
    ls -l build/windows/hoxen-glimp-*-win64.zip build/windows/hoxen-glimp-*-win64-setup.exe
}

# Whatever the run leaves mounted or running goes with its end, however it ends.
end_of_run() {
    unmount_full_disk
    stop_soak
}
trap end_of_run EXIT

case "${1:-}" in
    deps)
        install_missing "${test_packages[@]}" "${target_packages[@]}" "${windows_packages[@]}"
        install_web
        ;;
    play)
        install_missing "${play_packages[@]}"
        cmake --preset play >/dev/null
        cmake --build --preset play -j "$jobs" --target hoxen-glimp
        run_dir build/run
        cd build/run && exec "$top/build/play/hoxen-glimp"
        ;;
    test)
        install_missing "${test_packages[@]}" "${target_packages[@]}" "${windows_packages[@]}"
        fresh_wine_prefix
        start_wine_prefix
        echo "== format"
        check_format
        echo "== generated files"
        check_generated
        echo "== asan"
        build_and_test asan
        echo "== fuzz"
        tools/fuzz.sh 12
        echo "== windows"
        windows_stage start_soak 100000
        echo "== web"
        install_web
        web_tests
        echo "== targets"
        tools/compare_targets.sh
        echo "== soak"
        finish_soak
        ;;
    targets)
        install_missing "${target_packages[@]}"
        fresh_wine_prefix
        start_wine_prefix
        tools/compare_targets.sh
        ;;
    windows)
        install_missing "${play_packages[@]}" "${windows_packages[@]}"
        fresh_wine_prefix
        start_wine_prefix
        windows_stage
        ;;
    web)
        install_web
        build_site
        # A port named is that port or none; otherwise the first free one from 8080 on.
        if [ -n "${HG_WEB_PORT:-}" ]; then
            exec node tools/web/serve.mjs build/web/site "$HG_WEB_PORT"
        fi
        exec node tools/web/serve.mjs build/web/site --from 8080
        ;;
    *)
        echo "usage: tools/dev.sh play|test|web|targets|windows|deps" >&2
        exit 2
        ;;
esac
