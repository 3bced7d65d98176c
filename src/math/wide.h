// A 64 x 64-bit product in 128 bits, formed from 32-bit halves so that every target computes
// it the same way without a 128-bit type.
#pragma once

#include <cstdint>

struct Wide {
    uint64_t hi;
    uint64_t lo;
};

inline Wide mul_wide(uint64_t a, uint64_t b) {
    constexpr uint64_t LOW = 0xFFFFFFFF;
    const uint64_t a0 = a & LOW;
    const uint64_t a1 = a >> 32;
    const uint64_t b0 = b & LOW;
    const uint64_t b1 = b >> 32;
    const uint64_t p00 = a0 * b0;
    const uint64_t p01 = a0 * b1;
    const uint64_t p10 = a1 * b0;
    const uint64_t p11 = a1 * b1;
    // Three values below 2^32 each: the sum cannot overflow.
    const uint64_t mid = (p00 >> 32) + (p01 & LOW) + (p10 & LOW);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & LOW)};
}
