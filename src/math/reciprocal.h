// floor((d x 2^shift) / c) for a 32-bit d, a shift of at most 16 and any divisor c >= 1,
// in 64-bit arithmetic on every target.
//
// Most divisors are small, and their divisions go through a table of reciprocals: with
// m = floor(2^63 / c) + 1 and x = d * 2^shift, floor(2x * m / 2^64) is exactly floor(x / c)
// whenever x * c < 2^63 (the error x * (m * c - 2^63) / (c * 2^63) stays below 1 / c). Here
// x < 2^48 and c <= 1024.
//
// floor(2x * m / 2^64) = floor(d * m / 2^(63 - shift)). The product d * m has up to 95 bits,
// but with m = hi * 2^32 + lo both d * hi (below 2^63) and d * lo (below 2^64) fit in 64
// bits, floor(d * m / 2^32) = d * hi + floor(d * lo / 2^32) exactly, and the remaining
// 31 - shift bits go by a plain shift.
#pragma once

#include <cstdint>

constexpr uint32_t RECIPROCAL_LIMIT = 1024;

struct Reciprocals {
    uint64_t m[RECIPROCAL_LIMIT + 1];
};

constexpr Reciprocals make_reciprocals() {
    Reciprocals t{};
    for (uint32_t c = 1; c <= RECIPROCAL_LIMIT; ++c) {
        t.m[c] = (uint64_t{1} << 63) / c + 1;
    }
    return t;
}

inline constexpr Reciprocals RECIPROCALS = make_reciprocals();

// Above the table in 32 bits whenever the dividend fits (much the faster instruction).
inline uint64_t divide_shifted(uint32_t d, uint32_t shift, uint32_t c) {
    if (c <= RECIPROCAL_LIMIT) {
        const uint64_t m = RECIPROCALS.m[c];
        const uint64_t upper = d * (m >> 32) + ((d * (m & 0xFFFFFFFF)) >> 32);
        return upper >> (31 - shift);
    }
    const uint64_t dividend = uint64_t{d} << shift;
    if (dividend <= UINT32_MAX) {
        return static_cast<uint32_t>(dividend) / c;
    }
    return dividend / c;
}
