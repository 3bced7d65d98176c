/*
 * Carries out multiplication in software with a 64-bit significand. Doubles are unpacked
 * losslessly into sign, exponent, significand and kind, multiplied as integers, then packed into a
 * double or truncated to an int32_t. extended_mul settles NaNs, infinities and zeros itself, so
 * finite_product meets only significands with the top bit set and returns one of the same form,
 * which lets products be chained. Nothing is kept between calls.
 */
#include "math/extended.h"

#include <bit>
#include <cstring>
#include <limits>

#include "math/bits.h"
#include "math/wide.h"

namespace {

constexpr uint64_t TOP_BIT = uint64_t{1} << 63;
// A double's quiet bit is bit 51 of its fraction; shifted up by DROPPED_BITS it lands here, on bit
// 62.
constexpr uint64_t QUIET_BIT = uint64_t{1} << 62;
constexpr uint64_t DOUBLE_FRACTION = (uint64_t{1} << 52) - 1;
constexpr uint64_t DOUBLE_SIGN = TOP_BIT;
constexpr uint64_t DOUBLE_INFINITY = uint64_t{0x7FF} << 52;
constexpr int32_t DOUBLE_MIN_EXPONENT = -1022;
constexpr int32_t DOUBLE_MAX_EXPONENT = 1023;
constexpr int32_t DROPPED_BITS = 11;  // 64 significand bits less the double's 53

bool is_quiet(const Extended& v) {
    return (v.significand & QUIET_BIT) != 0;
}

Extended quietened(Extended v) {
    v.significand |= QUIET_BIT;
    return v;
}

// The NaN that a product with at least one NaN operand returns.
Extended nan_result(const Extended& a, const Extended& b) {
    if (b.kind != ExtendedKind::nan) {
        return quietened(a);
    }
    if (a.kind != ExtendedKind::nan) {
        return quietened(b);
    }
    if (is_quiet(a) != is_quiet(b)) {
        return is_quiet(a) ? a : b;
    }
    if (a.significand != b.significand) {
        return quietened(b.significand > a.significand ? b : a);
    }
    // Payloads are equal here, so only the sign can differ: if a is negative, b is either the
    // positive one or identical to a.
    return quietened(a.negative ? b : a);
}

// Rounds significand >> shift to nearest even, for a shift of 1 to 64.
uint64_t round_shifted(uint64_t significand, int32_t shift) {
    // Shifting a 64-bit value by 64 is undefined in C++, so that case is spelled out: nothing is
    // kept and the whole significand is the remainder. Ties go to even: 5 shifted by 1 gives 2, 7
    // shifted by 1 gives 4.
    const uint64_t kept = shift == 64 ? 0 : significand >> shift;
    const uint64_t rest = shift == 64 ? significand : significand & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    return kept + (rest > half || (rest == half && (kept & 1) != 0) ? 1 : 0);
}

Extended finite_product(const Extended& a, const Extended& b) {
    const Wide p = mul_wide(a.significand, b.significand);
    // The product lies in [2^126, 2^128): keep its top 64 bits, the rest as a fraction of
    // 2^64 whose half is the top bit.
    Extended r{p.hi, a.exponent + b.exponent + 1, a.negative != b.negative, ExtendedKind::finite};
    uint64_t rest = p.lo;
    // The exponent was set for a product of at least 2^127. A smaller one moves up a bit, taking
    // the top bit of p.lo with it. For 1 x 1, p.hi is 2^62, so it becomes 2^63 and the exponent
    // goes from 1 back to 0.
    if ((p.hi & TOP_BIT) == 0) {
        r.significand = (p.hi << 1) | (p.lo >> 63);
        rest = p.lo << 1;
        r.exponent -= 1;
    }
    if (rest > TOP_BIT || (rest == TOP_BIT && (r.significand & 1) != 0)) {
        r.significand += 1;
        // Rounding up an all-ones significand wraps to 0, standing for 2^64; halving it and
        // raising the exponent restores the top bit.
        if (r.significand == 0) {
            r.significand = TOP_BIT;
            r.exponent += 1;
        }
    }
    return r;
}

}  // namespace

Extended extended_from_double(double v) {
    const uint64_t b = bits_of(v);
    const bool negative = (b & DOUBLE_SIGN) != 0;
    const int32_t field = static_cast<int32_t>((b >> 52) & 0x7FF);
    const uint64_t fraction = b & DOUBLE_FRACTION;
    if (field == 0x7FF) {
        if (fraction == 0) {
            return {TOP_BIT, 0, negative, ExtendedKind::infinite};
        }
        return {TOP_BIT | (fraction << DROPPED_BITS), 0, negative, ExtendedKind::nan};
    }
    if (field == 0) {
        if (fraction == 0) {
            return {0, 0, negative, ExtendedKind::zero};
        }
        // Subnormal: fraction x 2^-1074, normalised.
        const int lead = std::countl_zero(fraction);
        // The smallest subnormal has fraction 1 and lead 63, giving TOP_BIT with exponent -1074.
        return {fraction << lead, -1011 - lead, negative, ExtendedKind::finite};
    }
    return {TOP_BIT | (fraction << DROPPED_BITS), field - 1023, negative, ExtendedKind::finite};
}

Extended extended_mul(const Extended& a, const Extended& b) {
    if (a.kind == ExtendedKind::nan || b.kind == ExtendedKind::nan) {
        return nan_result(a, b);
    }
    const bool negative = a.negative != b.negative;
    const bool a_zero = a.kind == ExtendedKind::zero;
    const bool b_zero = b.kind == ExtendedKind::zero;
    const bool a_infinite = a.kind == ExtendedKind::infinite;
    const bool b_infinite = b.kind == ExtendedKind::infinite;
    // Must precede the two tests below, either of which would accept this mixed pair and return an
    // infinity or a zero.
    if ((a_infinite && b_zero) || (a_zero && b_infinite)) {
        return {TOP_BIT | QUIET_BIT, 0, true, ExtendedKind::nan};
    }
    if (a_infinite || b_infinite) {
        return {TOP_BIT, 0, negative, ExtendedKind::infinite};
    }
    if (a_zero || b_zero) {
        return {0, 0, negative, ExtendedKind::zero};
    }
    return finite_product(a, b);
}

double extended_to_double(const Extended& v) {
    const uint64_t sign = v.negative ? DOUBLE_SIGN : 0;
    switch (v.kind) {
        case ExtendedKind::zero:
            return double_of(sign);
        case ExtendedKind::infinite:
            return double_of(sign | DOUBLE_INFINITY);
        case ExtendedKind::nan:
            return double_of(sign | DOUBLE_INFINITY |
                             ((v.significand >> DROPPED_BITS) & DOUBLE_FRACTION));
        case ExtendedKind::finite:
            break;
    }
    if (v.exponent > DOUBLE_MAX_EXPONENT) {
        return double_of(sign | DOUBLE_INFINITY);
    }
    if (v.exponent >= DOUBLE_MIN_EXPONENT) {
        // The rounded significand lies in [2^52, 2^53]; added to the exponent field less one,
        // its leading bit completes the field, and a carry to 2^53 moves to the next binade
        // (or to infinity).
        const uint64_t q = round_shifted(v.significand, DROPPED_BITS);
        // For 1.0, q is 2^52 and the shifted field is 1022, so the sum carries the field to 1023
        // with an empty fraction.
        return double_of(sign | ((static_cast<uint64_t>(v.exponent + 1022) << 52) + q));
    }
    // Subnormal: every binade further down keeps one bit fewer. A rounding up to 2^52 is the
    // smallest normal double.
    const int32_t shift = DROPPED_BITS + (DOUBLE_MIN_EXPONENT - v.exponent);
    // A shift of 64 means exponent -1075: exactly 2^-1075 ties to zero and anything above it
    // rounds up to 2^-1074. Smaller values are under half the least subnormal and leave only the
    // sign.
    if (shift > 64) {
        return double_of(sign);
    }
    return double_of(sign | round_shifted(v.significand, shift));
}

int32_t extended_to_int32(const Extended& v) {
    constexpr int32_t INDEFINITE = std::numeric_limits<int32_t>::min();
    if (v.kind == ExtendedKind::zero) {
        return 0;
    }
    if (v.kind != ExtendedKind::finite || v.exponent >= 31) {
        // -2^31 itself is the indefinite's value too.
        return INDEFINITE;
    }
    if (v.exponent < 0) {
        return 0;
    }
    // The exponent is 0 to 30, so the shift is 33 to 63 and the magnitude stays below 2^31;
    // neither the cast nor the negation can overflow. For -5.75 the exponent is 2, the shift 61
    // and the result -5.
    const auto magnitude = static_cast<int32_t>(v.significand >> (63 - v.exponent));
    return v.negative ? -magnitude : magnitude;
}

double extended_product(const Extended& k, double a, double b) {
    return extended_to_double(
        extended_mul(extended_mul(k, extended_from_double(a)), extended_from_double(b)));
}

// Truncates the 64-bit product itself, so it can differ from casting extended_product to an int.
// With k = EXTENDED_ONE_180TH, a = 180 and b = 1 the product is 1 - 2^-64: this returns 0, while
// extended_product rounds it to 1.0.
int32_t extended_product_int32(const Extended& k, double a, double b) {
    return extended_to_int32(
        extended_mul(extended_mul(k, extended_from_double(a)), extended_from_double(b)));
}
