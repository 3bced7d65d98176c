// floor((d * 2^shift) / c) for a 32-bit d, a shift of at most 16 and any divisor c >= 1,
// in 64-bit arithmetic on every target.
//
// Most divisors are small, and their divisions go through a table of reciprocals: with
// m = floor(2^58 / c) + 1 and x = d * 2^shift, floor(x * m / 2^58) is exactly floor(x / c)
// whenever x * c < 2^58 (the error x * (m * c - 2^58) / (c * 2^58) stays below 1 / c). Here
// x < 2^48 and c <= 1024.
//
// floor(x * m / 2^58) = floor(d * m / 2^(58 - shift)). For d <= c the product d * m is at
// most 2^58 + c and fits in 64 bits. For a much larger d it can have up to 91 bits, but with
// m = hi * 2^32 + lo both d * hi and d * lo fit, floor(d * m / 2^32) =
// d * hi + floor(d * lo / 2^32) exactly, and the remaining 26 - shift bits go by a shift.
#pragma once

#include <cstdint>

constexpr uint32_t RECIPROCAL_LIMIT = 1024;

struct Reciprocals {
    uint64_t m[RECIPROCAL_LIMIT + 1];
};

constexpr Reciprocals make_reciprocals() {
    Reciprocals t{};
    for (uint32_t c = 1; c <= RECIPROCAL_LIMIT; ++c) {
        t.m[c] = (uint64_t{1} << 58) / c + 1;
    }
    return t;
}

inline constexpr Reciprocals RECIPROCALS = make_reciprocals();

// Above the table in 32 bits whenever the dividend fits (much the faster instruction).
inline uint64_t divide_above_table(uint32_t d, uint32_t shift, uint32_t c) {
    const uint64_t dividend = uint64_t{d} << shift;
    if (dividend <= UINT32_MAX) {
        return static_cast<uint32_t>(dividend) / c;
    }
    return dividend / c;
}

// For a fraction of at most one, d <= c: a single product.
inline uint64_t divide_fraction(uint32_t d, uint32_t shift, uint32_t c) {
    if (c > RECIPROCAL_LIMIT) {
        return divide_above_table(d, shift, c);
    }
    return (d * RECIPROCALS.m[c]) >> (58 - shift);
}

// A single product while d * m fits in 64 bits (d up to about 64 c), else two.
inline uint64_t divide_shifted(uint32_t d, uint32_t shift, uint32_t c) {
    if (c > RECIPROCAL_LIMIT) {
        return divide_above_table(d, shift, c);
    }
    const uint64_t m = RECIPROCALS.m[c];
    uint64_t p = 0;
    if (!__builtin_mul_overflow(uint64_t{d}, m, &p)) {
        return p >> (58 - shift);
    }
    const uint64_t upper = d * (m >> 32) + ((d * (m & 0xFFFFFFFF)) >> 32);
    return upper >> (26 - shift);
}
