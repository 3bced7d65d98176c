// sin and cos against values rounded correctly by MPFR (single cases here; the tool in
// tools/trig/ compares millions), the same results on every target (a hash of a seeded
// stream, recorded on x86-64), and the C library's values within one unit in the last place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "math/bits.h"
#include "math/rng.h"
#include "math/trig.h"
#include "math/vec3d.h"

namespace {

TEST(CrTrig, GivesTheCorrectlyRoundedValueOnSingleCases) {
    struct Case {
        const char* what;
        uint64_t x, sin, cos;
    };
    const Case cases[] = {
        {"one", 0x3FF0000000000000, 0x3FEAED548F090CEE, 0x3FE14A280FB5068C},
        {"minus two", 0xC000000000000000, 0xBFED18F6EAD1B446, 0xBFDAA22657537205},
        {"just below pi/4", 0x3FE921FB54442D18, 0x3FE6A09E667F3BCC, 0x3FE6A09E667F3BCD},
        {"just above pi/4", 0x3FE921FB54442D19, 0x3FE6A09E667F3BCD, 0x3FE6A09E667F3BCC},
        {"pi, axis value", 0x400921FAFC8B007A, 0x3EA5EE4B2791A46F, 0xBFEFFFFFFFFFF87C},
        {"pi, matrix value", 0x400921FB54524550, 0xBDFC306F72CECE67, 0xBFF0000000000000},
        {"nearest double to pi", 0x400921FB54442D18, 0x3CA1A62633145C07, 0xBFF0000000000000},
        {"nearest double to pi/2", 0x3FF921FB54442D18, 0x3FF0000000000000, 0x3C91A62633145C07},
        {"four turns", 0x402921FB54524550, 0x3E1C306F72CECE67, 0x3FF0000000000000},
        {"10^22", 0x4480F0CF064DD592, 0xBFEB453AB76BF397, 0x3FE0BE2CEF01C8F4},
        {"largest double", 0x7FEFFFFFFFFFFFFF, 0x3F7452FC98B34E97, 0xBFEFFFE62ECFAB75},
        {"closest double to a multiple of pi/2", 0x7506AC5B262CA1FF, 0x3FF0000000000000,
         0xBC214AE72E6BA22F},
        {"2^-26: sin x is x below", 0x3E50000000000000, 0x3E50000000000000, 0x3FEFFFFFFFFFFFFF},
        {"2^-27: cos x is 1 below", 0x3E40000000000000, 0x3E40000000000000, 0x3FF0000000000000},
        {"just below 2^-26", 0x3E4FFFFFFFFFFFFF, 0x3E4FFFFFFFFFFFFF, 0x3FEFFFFFFFFFFFFF},
        {"smallest subnormal", 0x0000000000000001, 0x0000000000000001, 0x3FF0000000000000},
        {"minus zero", 0x8000000000000000, 0x8000000000000000, 0x3FF0000000000000},
        {"glibc's sin is not rounded right", 0xD35128B20C5C7FD0, 0xBFB76E6C84C52E2F,
         0xBFEFDD9D1437DD61},
        {"glibc's sin is not rounded right", 0xC392587B5C9BCF35, 0xBFE8777D3B577413,
         0xBFE49FEBCF9A17C4},
        {"glibc's cos is not rounded right", 0x5EBF9C9CA661F62C, 0x3FEF5E919BD12A11,
         0xBFC9491E5B289C67},
        {"a table angle: glibc rounds cos the other way", 0x3FC2350FB5D0C9BC, 0x3FC2255BEA3AB3B9,
         0x3FEFAD4372812CDB},
        {"a flight angle: glibc rounds sin the other way", 0x3F97A760AF34B771, 0x3F97A6D6D47350F1,
         0x3FEFFDD0858FA3B5},
    };
    for (const Case& c : cases) {
        const double x = double_of(c.x);
        EXPECT_EQ(bits_of(cr_sin(x)), c.sin) << c.what;
        EXPECT_EQ(bits_of(cr_cos(x)), c.cos) << c.what;
    }
}

TEST(CrTrig, GivesTheSameNaNOnEveryTarget) {
    for (const uint64_t inf : {uint64_t{0x7FF0000000000000}, uint64_t{0xFFF0000000000000}}) {
        EXPECT_EQ(bits_of(cr_sin(double_of(inf))), 0x7FF8000000000000u);
        EXPECT_EQ(bits_of(cr_cos(double_of(inf))), 0x7FF8000000000000u);
    }
    EXPECT_EQ(bits_of(cr_sin(double_of(0xFFF8000000012345))), 0xFFF8000000012345u);
    EXPECT_EQ(bits_of(cr_cos(double_of(0x7FF0000000012345))), 0x7FF8000000012345u);
}

// The arguments: every degree factor of the tables' angles (multiples of 0.05 degrees out
// to two turns either way) with both values of pi, random doubles of every exponent, and
// the doubles next to multiples of pi/2, where the reduction cancels most.
std::vector<double> arguments() {
    std::vector<double> xs;
    for (int i = -14400; i <= 14400; ++i) {
        xs.push_back(deg_to_rad(i * 0.05, PI_AXIS));
        xs.push_back(deg_to_rad(i * 0.05, PI_MATRIX));
    }
    Rng r{0x5EED0007};
    for (int i = 0; i < 100000; ++i) {
        xs.push_back(double_of(r.next()));
    }
    for (int k = 1; k < 20000; ++k) {
        const uint64_t b = bits_of(k * (M_PI / 2));
        for (uint64_t d = 0; d < 3; ++d) {
            xs.push_back(double_of(b - 1 + d));
        }
    }
    return xs;
}

TEST(CrTrig, GivesTheResultsRecordedOnX8664) {
    uint64_t h = 0xCBF29CE484222325;  // FNV-1a over the bytes, low byte first
    for (const double x : arguments()) {
        for (const uint64_t v : {bits_of(cr_sin(x)), bits_of(cr_cos(x))}) {
            for (int i = 0; i < 8; ++i) {
                h ^= (v >> (8 * i)) & 0xFF;
                h *= 0x100000001B3;
            }
        }
    }
    EXPECT_EQ(h, 0xED0FDD3717D09897u) << std::hex << "0x" << h;
}

// A slip in the reduction or the polynomial shows as more than one unit in the last place.
TEST(CrTrig, StaysWithinOneUnitOfTheCLibraryAndKeepsItsSymmetries) {
    const auto ulps = [](double a, double b) {
        const auto ia = static_cast<int64_t>(bits_of(a));
        const auto ib = static_cast<int64_t>(bits_of(b));
        return ia > ib ? ia - ib : ib - ia;
    };
    // mingw-w64's C library takes the x87's fsin and fcos, whose reduction by a 66-bit pi is
    // thousands of units off near multiples of pi: a library that gets sin(pi) wrong is no
    // yardstick, and only the symmetries are checked against it.
    volatile double pi = 3.141592653589793;  // asked at run time, not folded by the compiler
    const bool exact_library = std::sin(pi) == 1.2246467991473532e-16;
    if (!exact_library) {
        RecordProperty("c_library", "reduces with a short pi: not compared");
    }
    for (const double x : arguments()) {
        if (!std::isfinite(x)) {
            continue;
        }
        const double s = cr_sin(x);
        const double c = cr_cos(x);
        if (exact_library) {
            EXPECT_LE(ulps(s, std::sin(x)), 1) << x;
            EXPECT_LE(ulps(c, std::cos(x)), 1) << x;
        }
        EXPECT_EQ(bits_of(cr_sin(-x)), bits_of(-s)) << x;
        EXPECT_EQ(bits_of(cr_cos(-x)), bits_of(c)) << x;
    }
}

}  // namespace
