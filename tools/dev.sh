#!/usr/bin/env bash
# The developer's entry point.
#   tools/dev.sh play   installs what is missing, builds the game and starts it
#   tools/dev.sh test   installs what is missing, builds and runs every test
#   tools/dev.sh deps   only installs what is missing
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(
    build-essential cmake pkg-config libsdl2-dev
    googletest libgtest-dev libbenchmark-dev
    clang clang-format libclang-rt-14-dev
    python3 python3-pil python3-numpy fonts-dejavu-core fonts-vlgothic
    xvfb xauth xdotool x11-utils x11-apps imagemagick openbox wmctrl sox
    dpkg-dev desktop-file-utils appstream man-db
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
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
    python3 tools/gen_glyphs.py "$tmp/box_glyphs.cpp"
    local bad=0
    cmp -s "$tmp/box_glyphs.cpp" src/platform/box_glyphs.cpp ||
        { echo "src/platform/box_glyphs.cpp differs from its generator"; bad=1; }
    for f in "$tmp"/assets/*; do
        cmp -s "$f" "assets/$(basename "$f")" || { echo "assets/$(basename "$f") differs from its generator"; bad=1; }
    done
    for f in "$tmp"/data/*; do
        cmp -s "$f" "data/$(basename "$f")" || { echo "data/$(basename "$f") differs from its generator"; bad=1; }
    done
    rm -rf "$tmp"
    return $bad
}

build_and_test() {
    local preset=$1
    shift
    cmake --preset "$preset" -DHG_WERROR=ON "$@" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
}

# A seeded random player through every mode under ASan + UBSan, optimised so that many
# frames fit: it fails on a sanitizer error, a leak or memory growth.
soak() {
    cmake -S . -B build/soak -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHG_SANITIZE=ON -DHG_WERROR=ON \
        -DHG_BUILD_SDL=OFF -DHG_BUILD_TESTS=OFF -DHG_BUILD_BENCH=OFF >/dev/null
    cmake --build build/soak -j "$jobs" --target hg-soak
    local home
    home=$(mktemp -d)
    HOME="$home" XDG_CONFIG_HOME="$home/config" ASAN_OPTIONS=detect_leaks=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 build/soak/hg-soak --seed 1 --frames "$1"
    rm -rf "$home"
}

case "${1:-}" in
    deps)
        install_missing
        ;;
    play)
        install_missing
        cmake --preset release >/dev/null
        cmake --build --preset release -j "$jobs" --target hoxen-glimp
        run_dir build/run
        cd build/run && exec "$top/build/release/hoxen-glimp"
        ;;
    test)
        install_missing
        echo "== format"
        check_format
        echo "== generated files"
        check_generated
        echo "== debug"
        build_and_test debug
        echo "== asan"
        build_and_test asan
        echo "== soak"
        soak 100000
        echo "== fuzz"
        tools/fuzz.sh 12
        ;;
    *)
        echo "usage: tools/dev.sh play|test|deps" >&2
        exit 2
        ;;
esac
