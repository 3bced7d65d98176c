// The files of the sin/cos study: little-endian 64-bit words, one a double's bits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "math/bits.h"

// Returns an empty vector both for an unreadable file and for an empty one.
inline std::vector<uint64_t> read_words(const char* path) {
    std::vector<uint64_t> words;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return words;
    }
    unsigned char b[8];
    // A tail shorter than eight bytes is dropped.
    while (std::fread(b, 1, sizeof b, f) == sizeof b) {
        uint64_t w = 0;
        // Starting at the most significant byte makes 01 02 and six zeros 0x0201 on any host.
        for (int i = 7; i >= 0; --i) {
            w = (w << 8) | b[i];
        }
        words.push_back(w);
    }
    std::fclose(f);
    return words;
}

inline void write_word(FILE* f, uint64_t w) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) {
        // Low byte first, as read_words expects: 0x0201 gives 01 02, then zeros.
        b[i] = static_cast<unsigned char>(w >> (8 * i));
    }
    std::fwrite(b, 1, sizeof b, f);
}

inline void write_double(FILE* f, double v) {
    write_word(f, bits_of(v));
}
