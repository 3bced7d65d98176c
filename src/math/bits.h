// The bits of a double and the double of some bits (std::bit_cast, which not every target's
// library has).
#pragma once

#include <cstdint>
#include <cstring>

inline uint64_t bits_of(double v) {
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline double double_of(uint64_t b) {
    double v = 0.0;
    std::memcpy(&v, &b, sizeof v);
    return v;
}
