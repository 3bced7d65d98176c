#include "math/trig.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "math/bits.h"
#include "math/wide.h"

namespace {

// ---------------------------------------------------------------- double-double arithmetic
// A value hi + lo with |lo| at most half an ulp of hi. Every step is an exact
// transformation or a product whose rounding errors are carried in lo; with
// -ffp-contract=off no fused multiply-add changes them.
struct DD {
    double hi;
    double lo;
};

DD fast_two_sum(double a, double b) {  // |a| >= |b|
    const double s = a + b;
    return {s, b - (s - a)};
}

DD two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// Veltkamp's split into two halves of 26 bits; |a| stays far below overflow here.
DD split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

DD two_prod(double a, double b) {
    const double p = a * b;
    const DD x = split(a);
    const DD y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

DD dd_mul(DD a, DD b) {
    const DD p = two_prod(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DD dd_add_double(DD a, double b) {
    const DD s = two_sum(a.hi, b);
    return fast_two_sum(s.hi, s.lo + a.lo);
}

DD dd_add(DD a, DD b) {
    const DD s = two_sum(a.hi, b.hi);
    return fast_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

// ---------------------------------------------------------------- reduction by pi/2
// The first 1280 bits of 2/pi after the binary point, most significant first: enough for
// a window of 256 bits that starts anywhere a double's exponent can put it.
constexpr uint64_t TWO_OVER_PI[20] = {
    0xA2F9836E4E441529, 0xFC2757D1F534DDC0, 0xDB6295993C439041, 0xFE5163ABDEBBC561,
    0xB7246E3A424DD2E0, 0x06492EEA09D1921C, 0xFE1DEB1CB129A73E, 0xE88235F52EBB4484,
    0xE99C7026B45F7E41, 0x3991D639835339F4, 0x9C845F8BBDF9283B, 0x1FF897FFDE05980F,
    0xEF2F118B5A0A6D1F, 0x6D367ECF27CB09B7, 0x4F463F669E5FEA2D, 0x7527BAC7EBE5F17B,
    0x3D0739F78A5292EA, 0x6BFB5FB11F8D5D08, 0x56033046FC7B6BAB, 0xF0CFBC209AF4361D,
};
constexpr DD PI_OVER_2 = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

constexpr int WORDS = 5;  // a 320-bit fixed-point number, most significant word first

// 64 bits of 2/pi starting at bit i (the first bit after the point is bit 1).
uint64_t two_over_pi_bits(int i) {
    const int w = (i - 1) / 64;
    const int s = (i - 1) % 64;
    return s == 0 ? TWO_OVER_PI[w] : (TWO_OVER_PI[w] << s) | (TWO_OVER_PI[w + 1] >> (64 - s));
}

// p = m * window, the window four 64-bit words.
void multiply(uint64_t m, const uint64_t* window, uint64_t* p) {
    uint64_t carry = 0;
    for (int j = 3; j >= 0; --j) {
        const Wide q = mul_wide(m, window[j]);
        const uint64_t lo = q.lo + carry;
        p[j + 1] = lo;
        carry = q.hi + (lo < carry ? 1 : 0);
    }
    p[0] = carry;
}

void shift_left(uint64_t* p, int s) {  // 0 < s < 64
    for (int j = 0; j < WORDS - 1; ++j) {
        p[j] = (p[j] << s) | (p[j + 1] >> (64 - s));
    }
    p[WORDS - 1] <<= s;
}

void negate(uint64_t* p) {
    uint64_t borrow = 0;
    for (int j = WORDS - 1; j >= 0; --j) {
        const uint64_t v = p[j];
        p[j] = 0 - v - borrow;
        borrow = (v != 0 || borrow != 0) ? 1 : 0;
    }
}

struct Reduced {
    DD r;           // in [-pi/4, pi/4]
    unsigned quad;  // x = r + quad * pi/2 (mod 2 pi)
};

// |x| >= pi/4, finite. With x = m * 2^(e - 52), x * 2/pi is formed exactly from the bits of
// 2/pi that can change it modulo 4: those of weight 2^-i for i <= e - 54 only add
// multiples of 4. The product's fraction keeps at least 250 bits; the nearest double to a
// multiple of pi/2 lies no closer than 2^-62 to it, so at least 180 of them are significant.
Reduced reduce_exactly(double ax) {
    const uint64_t b = bits_of(ax);
    const int e = static_cast<int>(b >> 52) - 1023;
    const uint64_t m = (b & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int first = e - 53 > 1 ? e - 53 : 1;
    const uint64_t window[4] = {two_over_pi_bits(first), two_over_pi_bits(first + 64),
                                two_over_pi_bits(first + 128), two_over_pi_bits(first + 192)};
    uint64_t p[WORDS];
    multiply(m, window, p);
    // p * 2^(e - 52 - first - 255): the point lies 307 + first - e bits up. Moving it to the
    // top of p drops whole multiples of 4 above the two quadrant bits.
    const int up = 318 - (307 + first - e);  // 9 to 64
    if (up == 64) {
        for (int j = 0; j < WORDS - 1; ++j) {
            p[j] = p[j + 1];
        }
        p[WORDS - 1] = 0;
    } else {
        shift_left(p, up);
    }
    unsigned quad = static_cast<unsigned>(p[0] >> 62);
    shift_left(p, 2);
    // The fraction, p / 2^320, taken to the nearest quadrant.
    bool negative = false;
    if ((p[0] >> 63) != 0) {
        quad += 1;
        negate(p);
        negative = true;
    }
    int lead = 0;
    while (lead < 128 && p[lead / 64] == 0) {
        lead += 64;
    }
    const int z = std::countl_zero(p[lead / 64]);
    lead += z;
    const int w = lead / 64;
    const int s = lead % 64;
    const uint64_t hi = s == 0 ? p[w] : (p[w] << s) | (p[w + 1] >> (64 - s));
    const uint64_t lo = s == 0 ? p[w + 1] : (p[w + 1] << s) | (p[w + 2] >> (64 - s));
    // hi carries the leading one at bit 63; the fraction is (hi + lo / 2^64) * 2^(-64 - lead).
    // Its first 106 bits as two doubles, each converted from 53 bits exactly.
    const auto top = static_cast<int64_t>(hi >> 11);
    const auto next = static_cast<int64_t>(((hi & 0x7FF) << 42) | (lo >> 22));
    const double f_hi = std::ldexp(static_cast<double>(top), -53 - lead);
    const double f_lo = std::ldexp(static_cast<double>(next), -106 - lead);
    DD r = dd_mul(fast_two_sum(f_hi, f_lo), PI_OVER_2);
    if (negative) {
        r = {-r.hi, -r.lo};
    }
    return {r, quad & 3};
}

// Below 2^10 the quicker way: x - k pi/2 with pi/2 as four doubles (212 bits), each
// k * part formed exactly, x - k * part0 exact by Sterbenz's lemma and the rest added in
// double-double. Every partial sum then stays below 2^-41 beyond the result, so a result
// of at least 2^-40 carries an error below 2^-100 of itself; a smaller one (an argument
// within 2^-40 of a multiple of pi/2) is reduced exactly instead.
constexpr double PI_OVER_2_PARTS[4] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54,
                                       -0x1.f1976b7ed8fbcp-110, 0x1.4cf98e804177dp-164};
constexpr double TWO_OVER_PI_DOUBLE = 0x1.45f306dc9c883p-1;
constexpr double ROUNDER = 0x1.8p52;  // adding and subtracting it rounds to an integer
constexpr double NEAR_LIMIT = 0x1p10;
constexpr double SMALLEST_NEAR_RESULT = 0x1p-40;

Reduced reduce(double ax) {
    if (ax < NEAR_LIMIT) {
        const double k = (ax * TWO_OVER_PI_DOUBLE + ROUNDER) - ROUNDER;
        const DD p0 = two_prod(k, PI_OVER_2_PARTS[0]);
        const DD p1 = two_prod(k, PI_OVER_2_PARTS[1]);
        const DD p2 = two_prod(k, PI_OVER_2_PARTS[2]);
        DD r = {ax - p0.hi, 0.0};
        for (const double t : {p0.lo, p1.hi, p1.lo, p2.hi, p2.lo, k * PI_OVER_2_PARTS[3]}) {
            r = dd_add_double(r, -t);
        }
        if (std::fabs(r.hi) >= SMALLEST_NEAR_RESULT) {
            return {r, static_cast<unsigned>(k) & 3};
        }
    }
    return reduce_exactly(ax);
}

// ---------------------------------------------------------------- polynomials on [-pi/4, pi/4]
// Taylor coefficients (-1)^n / (2n + 1)! and (-1)^n / (2n)! for n = 1 on, as double-doubles;
// the first term left out is below 2^-112 of the result.
constexpr DD SIN_TERMS[] = {
    {-0x1.5555555555555p-3, -0x1.5555555555555p-57},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
    {-0x1.ae64567f544e4p-26, 0x1.c062e06d1f209p-80},
    {0x1.6124613a86d09p-33, 0x1.f28e0cc748ebep-87},
    {-0x1.ae7f3e733b81fp-41, -0x1.1d8656b0ee8cbp-97},
    {0x1.952c77030ad4ap-49, 0x1.ac981465ddc6cp-103},
    {-0x1.2f49b46814157p-57, -0x1.2650f61dbdcb4p-112},
    {0x1.71b8ef6dcf572p-66, -0x1.d043ae40c4647p-120},
    {-0x1.761b41316381ap-75, 0x1.3423c7d91404fp-130},
    {0x1.3f3ccdd165fa9p-84, -0x1.58ddadf344487p-139},
    {-0x1.d1ab1c2dccea3p-94, -0x1.054d0c78aea14p-149},
};
constexpr DD COS_TERMS[] = {
    {-0x1.0000000000000p-1, 0.0},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76},
    {0x1.1eed8eff8d898p-29, -0x1.2aec959e14c06p-83},
    {-0x1.93974a8c07c9dp-37, -0x1.05d6f8a2efd1fp-92},
    {0x1.ae7f3e733b81fp-45, 0x1.1d8656b0ee8cbp-101},
    {-0x1.6827863b97d97p-53, -0x1.eec01221a8b0bp-107},
    {0x1.e542ba4020225p-62, 0x1.ea72b4afe3c2fp-120},
    {-0x1.0ce396db7f853p-70, 0x1.aebcdbd20331cp-124},
    {0x1.f2cf01972f578p-80, -0x1.9ada5fcc1ab14p-135},
    {-0x1.88e85fc6a4e5ap-89, 0x1.71c37ebd16540p-143},
    {0x1.0a18a2635085dp-98, 0x1.b9e2e28e1aa54p-153},
};

template <int N>
DD horner(const DD (&terms)[N], DD z) {
    DD acc = terms[N - 1];
    for (int n = N - 2; n >= 0; --n) {
        acc = dd_add(dd_mul(acc, z), terms[n]);
    }
    return acc;
}

// sin r = r + r z S(z), cos r = 1 + z C(z), z = r^2, all in double-double: about 2^-100.
double sin_precise(DD r) {
    const DD z = dd_mul(r, r);
    return dd_add(r, dd_mul(dd_mul(r, z), horner(SIN_TERMS, z))).hi;
}

double cos_precise(DD r) {
    const DD z = dd_mul(r, r);
    return dd_add({1.0, 0.0}, dd_mul(z, horner(COS_TERMS, z))).hi;
}

// The same with the small terms in plain double: from z^4 / 9! on for sin, from z^4 / 8!
// on for cos, together below 2^-18 of the result, so that their rounding errors stay
// below 2^-68 of it.
template <int FIRST, int N>
double tail(const DD (&terms)[N], double z) {
    double acc = terms[N - 1].hi;
    for (int n = N - 2; n >= FIRST; --n) {
        acc = acc * z + terms[n].hi;
    }
    return acc;
}

// Rounded once when the value within 2^-64 of it rounds the same way throughout (all but
// about one argument in a thousand); otherwise not at all.
bool round_once(DD y, double* out) {
    const double e = std::fabs(y.hi) * 0x1p-64;
    const double lo = y.hi + (y.lo - e);
    if (lo != y.hi + (y.lo + e)) {
        return false;
    }
    *out = lo;
    return true;
}

double sin_poly(DD r) {
    const DD z = dd_mul(r, r);
    const double t = tail<3>(SIN_TERMS, z.hi);
    DD p = dd_add(SIN_TERMS[2], two_prod(z.hi, t));
    p = dd_add(SIN_TERMS[1], dd_mul(z, p));
    p = dd_add(SIN_TERMS[0], dd_mul(z, p));
    double v = 0.0;
    return round_once(dd_add(r, dd_mul(dd_mul(r, z), p)), &v) ? v : sin_precise(r);
}

double cos_poly(DD r) {
    const DD z = dd_mul(r, r);
    const double t = tail<3>(COS_TERMS, z.hi);
    DD p = dd_add(COS_TERMS[2], two_prod(z.hi, t));
    p = dd_add(COS_TERMS[1], dd_mul(z, p));
    p = dd_add(COS_TERMS[0], dd_mul(z, p));
    double v = 0.0;
    return round_once(dd_add({1.0, 0.0}, dd_mul(z, p)), &v) ? v : cos_precise(r);
}

// ---------------------------------------------------------------- special arguments
constexpr uint64_t ABS_MASK = ~(uint64_t{1} << 63);
constexpr uint64_t INFINITY_BITS = uint64_t{0x7FF} << 52;
constexpr uint64_t QUIET_NAN = 0x7FF8000000000000;
constexpr uint64_t PI_OVER_4_BITS = 0x3FE921FB54442D18;  // just below pi/4
constexpr uint64_t SIN_IS_X_BITS = 0x3E50000000000000;   // 2^-26: below, sin x rounds to x
constexpr uint64_t COS_IS_1_BITS = 0x3E40000000000000;   // 2^-27: below, cos x rounds to 1

// A NaN or infinity argument's result: the NaN quietened, or the default quiet NaN.
double not_finite(uint64_t b) {
    return double_of((b & ABS_MASK) == INFINITY_BITS ? QUIET_NAN : b | (uint64_t{1} << 51));
}

}  // namespace

double cr_sin(double x) {
    const uint64_t b = bits_of(x);
    const uint64_t a = b & ABS_MASK;
    if (a >= INFINITY_BITS) {
        return not_finite(b);
    }
    if (a < SIN_IS_X_BITS) {
        return x;
    }
    if (a <= PI_OVER_4_BITS) {
        return sin_poly({x, 0.0});
    }
    const bool negative = x < 0.0;
    const Reduced red = reduce(double_of(a));
    const double v = (red.quad & 1) != 0 ? cos_poly(red.r) : sin_poly(red.r);
    return ((red.quad & 2) != 0) != negative ? -v : v;
}

double cr_cos(double x) {
    const uint64_t b = bits_of(x);
    const uint64_t a = b & ABS_MASK;
    if (a >= INFINITY_BITS) {
        return not_finite(b);
    }
    if (a < COS_IS_1_BITS) {
        return 1.0;
    }
    if (a <= PI_OVER_4_BITS) {
        return cos_poly({x, 0.0});
    }
    const Reduced red = reduce(double_of(a));
    const double v = (red.quad & 1) != 0 ? sin_poly(red.r) : cos_poly(red.r);
    return ((red.quad + 1) & 2) != 0 ? -v : v;
}
