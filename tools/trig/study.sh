#!/bin/sh
# The sin/cos study: which arguments the game gives sin and cos in long seeded soaks and
# from its tables, and what each target's C library and the game's own cr_sin/cr_cos return
# for them, compared bit for bit and with MPFR's correctly rounded values.
#   tools/trig/study.sh [SEEDS] [FRAMES]      (from the repository root; defaults 6, 300000)
# Needs g++ and libmpfr-dev; each other target is studied when its tools are installed:
# aarch64 (g++-aarch64-linux-gnu, qemu-user), i686 (g++-i686-linux-gnu, libc6-i386),
# WebAssembly with musl (emscripten, node).
set -eu
seeds=${1:-6}
frames=${2:-300000}
root=$(pwd)
out=$root/build/trig-study
mkdir -p "$out"
flags="-std=c++20 -O2 -ffp-contract=off -I$root/src"
bits="$root/tools/trig/trig_bits.cpp $root/src/math/trig.cpp"

cmake --preset release > /dev/null
cmake --build --preset release -j8 --target hg-soak hg_world > /dev/null

# hg-soak with the recorder wrapped around cr_sin and cr_cos.
g++ $flags -c -o "$out/record_trig.o" tools/trig/record_trig.cpp
(cd build/release && eval "$(sed -e "s|-o hg-soak|$out/record_trig.o -o $out/hg-soak-rec -Wl,--wrap=_Z6cr_sind -Wl,--wrap=_Z6cr_cosd|" CMakeFiles/hg-soak.dir/link.txt)")
rm -f "$out/soak.bin"
seed=1
while [ "$seed" -le "$seeds" ]; do
    # The recorder's own memory makes the soak's memory check fail: only the arguments count.
    HG_TRIG_ARGS="$out/soak.bin" "$out/hg-soak-rec" --seed "$seed" --frames "$frames" > /dev/null 2>&1 &
    seed=$((seed + 1))
done
wait
g++ $flags -o "$out/table_args" tools/trig/table_args.cpp build/release/libhg_world.a \
    build/release/libhg_math.a
"$out/table_args" "$out/table.bin"
python3 - "$out" <<'PY'
import struct, sys
out = sys.argv[1]
def words(name):
    b = open(f"{out}/{name}.bin", "rb").read()
    return set(struct.unpack(f"<{len(b) // 8}Q", b))
soak, table = words("soak"), words("table")
every = sorted(soak | table)
open(f"{out}/args.bin", "wb").write(struct.pack(f"<{len(every)}Q", *every))
print(f"{len(soak)} distinct arguments in the soaks, {len(table)} from the tables, {len(every)} in all")
PY

g++ $flags -o "$out/trig_check" tools/trig/trig_check.cpp -lmpfr -lgmp
g++ $flags -o "$out/bits_x86_64" $bits
"$out/bits_x86_64" "$out/args.bin" "$out/libc_x86_64.bin" > /dev/null
"$out/bits_x86_64" --ours "$out/args.bin" "$out/ours_x86_64.bin" > /dev/null
set -- "x86_64-glibc=$out/libc_x86_64.bin"
if command -v aarch64-linux-gnu-g++ > /dev/null && command -v qemu-aarch64 > /dev/null; then
    aarch64-linux-gnu-g++ $flags -o "$out/bits_aarch64" $bits
    for m in libc ours; do
        opt=$([ $m = ours ] && echo --ours || true)
        qemu-aarch64 -L /usr/aarch64-linux-gnu "$out/bits_aarch64" $opt "$out/args.bin" \
            "$out/${m}_aarch64.bin" > /dev/null
    done
    set -- "$@" "aarch64-glibc=$out/libc_aarch64.bin" "aarch64-ours=$out/ours_aarch64.bin"
fi
if command -v i686-linux-gnu-g++ > /dev/null && [ -e /lib/ld-linux.so.2 ]; then
    i686-linux-gnu-g++ $flags -msse2 -mfpmath=sse -o "$out/bits_i686" $bits
    "$out/bits_i686" "$out/args.bin" "$out/libc_i686.bin" > /dev/null
    "$out/bits_i686" --ours "$out/args.bin" "$out/ours_i686.bin" > /dev/null
    set -- "$@" "i686-glibc=$out/libc_i686.bin" "i686-ours=$out/ours_i686.bin"
fi
if command -v emcc > /dev/null && command -v node > /dev/null; then
    NODE_PATH=${NODE_PATH:-/usr/share/nodejs} emcc $flags -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 \
        -o "$out/bits_wasm.js" $bits 2> /dev/null
    for m in libc ours; do
        opt=$([ $m = ours ] && echo --ours || true)
        node --no-experimental-fetch "$out/bits_wasm.js" $opt "$out/args.bin" \
            "$out/${m}_wasm.bin" > /dev/null
    done
    set -- "$@" "wasm-musl=$out/libc_wasm.bin" "wasm-ours=$out/ours_wasm.bin"
fi
"$out/trig_check" "$out/args.bin" "$@" "x86_64-ours=$out/ours_x86_64.bin"
