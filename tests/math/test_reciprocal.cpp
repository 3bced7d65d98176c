// The fills' divisions against the plain one, over the range the fills use: every 32-bit
// dividend with the shifts 8 and 16, every divisor; for the fraction, every dividend up to
// the divisor.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "math/reciprocal.h"

namespace {

constexpr uint32_t SHIFTS[] = {8, 16};

uint64_t plain(uint32_t d, uint32_t shift, uint32_t c) {
    return (uint64_t{d} << shift) / c;
}

// Every small dividend (the fills' fractions divide a distance by a larger step count),
// the dividends either side of 64 times the divisor (where one product gives way to two),
// and for every divisor the dividends just below and at its multiples at the top of the
// range, where the reciprocal's error is largest.
TEST(DivideShifted, IsExactForEveryTabledDivisor) {
    for (const uint32_t shift : SHIFTS) {
        for (uint32_t c = 1; c <= RECIPROCAL_LIMIT; ++c) {
            for (uint32_t d = 0; d <= 4096; ++d) {
                ASSERT_EQ(divide_shifted(d, shift, c), plain(d, shift, c)) << d << " " << c;
            }
            for (uint32_t d = 64 * c - 2; d <= 64 * c + 2; ++d) {
                ASSERT_EQ(divide_shifted(d, shift, c), plain(d, shift, c)) << d << " " << c;
            }
            const uint32_t top_multiple = UINT32_MAX - UINT32_MAX % c;
            for (uint32_t k = 0; k < 2 * c + 2 && k <= top_multiple; ++k) {
                const uint32_t d = UINT32_MAX - k;
                ASSERT_EQ(divide_shifted(d, shift, c), plain(d, shift, c)) << d << " " << c;
            }
        }
    }
}

TEST(DivideShifted, IsExactOnRandomDividendsAndDivisors) {
    std::mt19937_64 rng(0x5EED0005);
    for (int i = 0; i < 2000000; ++i) {
        const uint32_t shift = SHIFTS[i % 2];
        const auto d = static_cast<uint32_t>(rng() >> (rng() % 33));
        const auto c = static_cast<uint32_t>(i % 4 == 0 ? (rng() >> (rng() % 32)) | 1
                                                        : rng() % RECIPROCAL_LIMIT + 1);
        ASSERT_EQ(divide_shifted(d, shift, c), plain(d, shift, c)) << d << " " << c;
    }
}

TEST(DivideFraction, IsExactForEveryFractionOfAtMostOne) {
    for (const uint32_t shift : SHIFTS) {
        for (uint32_t c = 1; c <= RECIPROCAL_LIMIT + 64; ++c) {
            for (uint32_t d = 0; d <= c; ++d) {
                ASSERT_EQ(divide_fraction(d, shift, c), plain(d, shift, c)) << d << " " << c;
            }
        }
    }
    std::mt19937_64 rng(0x5EED0006);
    for (int i = 0; i < 200000; ++i) {
        const auto c = static_cast<uint32_t>(rng() >> (32 + rng() % 32)) | 1;
        const auto d = static_cast<uint32_t>(rng() % (uint64_t{c} + 1));
        ASSERT_EQ(divide_fraction(d, SHIFTS[i % 2], c), plain(d, SHIFTS[i % 2], c))
            << d << " " << c;
    }
}

}  // namespace
