// Reads little-endian 64-bit argument bit patterns from the file given first and writes,
// for each, the bit patterns of sin and cos of it to the file given second (same order,
// little-endian): the C library's, or with --ours the game's own. Built for each target to
// compare their C libraries and the game's functions.
//   trig_bits [--ours] ARGS OUT
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "math/trig.h"
#include "words.h"

namespace {

// Called through pointers, so that the compiler neither folds nor merges the calls.
double (*volatile sin_of)(double) = std::sin;
double (*volatile cos_of)(double) = std::cos;

}  // namespace

int main(int argc, char** argv) {
    const bool ours = argc == 4 && std::strcmp(argv[1], "--ours") == 0;
    if (argc != 3 && !ours) {
        std::fprintf(stderr, "usage: trig_bits [--ours] ARGS OUT\n");
        return 2;
    }
    if (ours) {
        sin_of = cr_sin;
        cos_of = cr_cos;
        ++argv;
    }
    const std::vector<uint64_t> args = read_words(argv[1]);
    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        return 1;
    }
    for (const uint64_t a : args) {
        double x = 0.0;
        std::memcpy(&x, &a, sizeof x);
        write_double(out, sin_of(x));
        write_double(out, cos_of(x));
    }
    std::fclose(out);
    std::printf("%zu arguments\n", args.size());
    return 0;
}
