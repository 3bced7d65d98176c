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

namespace {

// Called through pointers, so that the compiler neither folds nor merges the calls.
double (*volatile sin_of)(double) = std::sin;
double (*volatile cos_of)(double) = std::cos;

std::vector<uint64_t> read_words(const char* path) {
    std::vector<uint64_t> words;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return words;
    }
    unsigned char b[8];
    while (std::fread(b, 1, sizeof b, f) == sizeof b) {
        uint64_t w = 0;
        for (int i = 7; i >= 0; --i) {
            w = (w << 8) | b[i];
        }
        words.push_back(w);
    }
    std::fclose(f);
    return words;
}

void write_word(FILE* f, double v) {
    uint64_t w = 0;
    std::memcpy(&w, &v, sizeof w);
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) {
        b[i] = static_cast<unsigned char>(w >> (8 * i));
    }
    std::fwrite(b, 1, sizeof b, f);
}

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
        write_word(out, sin_of(x));
        write_word(out, cos_of(x));
    }
    std::fclose(out);
    std::printf("%zu arguments\n", args.size());
    return 0;
}
