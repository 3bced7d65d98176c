// Products in the x87 extended format, computed with integers: a 64-bit significand with an
// explicit leading bit, rounded to nearest even after every step, and an exponent that no
// product of doubles can take outside its range. Every target gets the answer of an x86-64
// `long double`, including its NaN and infinity results.
#pragma once

#include <cstdint>

enum class ExtendedKind : uint8_t { zero, finite, infinite, nan };

// A finite value is significand x 2^(exponent - 63) with the significand's top bit set. A
// NaN keeps its payload in the significand (top bit set; bit 62 set for a quiet NaN).
struct Extended {
    uint64_t significand;
    int32_t exponent;
    bool negative;
    ExtendedKind kind;
};

// The literals 1.0L / 180.0L and 0.01L: 1/180 and 1/100 rounded to 64 bits.
constexpr Extended EXTENDED_ONE_180TH = {0xB60B60B60B60B60B, -8, false, ExtendedKind::finite};
constexpr Extended EXTENDED_ONE_100TH = {0xA3D70A3D70A3D70A, -7, false, ExtendedKind::finite};

// Exact; a signalling NaN stays signalling until an operation quiets it.
Extended extended_from_double(double v);

// The product rounded to nearest even. With a NaN operand: the NaN (quietened); with two,
// the quiet one over a signalling one, else the larger significand, else the positive one.
// Infinity times zero is
// the default NaN, negative with significand 0xC000000000000000.
Extended extended_mul(const Extended& a, const Extended& b);

// Rounded to nearest even once, at the double's precision: 53 bits for a normal result,
// fewer for a subnormal one; beyond the largest double, infinity. A NaN keeps the top 52
// bits of its payload.
double extended_to_double(const Extended& v);

// Truncated toward zero. A NaN, an infinity or a value outside the 32-bit range gives the
// x87's integer indefinite, INT32_MIN.
int32_t extended_to_int32(const Extended& v);

// k x a x b from left to right, as the x87 forms it: k loaded whole, each double multiplied
// in as a 64-bit memory operand, the result stored as a double or truncated to an int.
double extended_product(const Extended& k, double a, double b);
int32_t extended_product_int32(const Extended& k, double a, double b);
