// The software extended products against the x87. On x86-64 every input is compared with
// the processor's own 80-bit arithmetic; on every target the results of each input stream
// are hashed and the hash compared with the one recorded on x86-64, and a table of single
// cases gives its expected bit patterns directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "math/bits.h"
#include "math/extended.h"
#include "math/rng.h"
#include "math/vec3d.h"
#include "math/wide.h"
#include "race/player.h"
#include "race/timer.h"

namespace {

// FNV-1a over the bytes of each 64-bit result, low byte first.
struct Hash {
    uint64_t h = 0xCBF29CE484222325;
    void add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 0x100000001B3;
        }
    }
};

constexpr uint64_t TOP = uint64_t{1} << 63;
constexpr uint64_t HIDDEN = uint64_t{1} << 52;

double make_double(bool negative, int32_t exponent, uint64_t significand53) {
    return double_of((negative ? TOP : 0) | (static_cast<uint64_t>(exponent + 1023) << 52) |
                     (significand53 - HIDDEN));
}

// Any double, every exponent field equally likely (zero and subnormals, infinities and NaNs,
// quiet and signalling, included), often with a short significand.
double any_double(Rng& r) {
    const uint64_t sign = r.next() & TOP;
    const uint64_t field = r.below(2048);
    uint64_t fraction = r.next() & (HIDDEN - 1);
    switch (r.below(8)) {
        case 0:
            fraction = 0;
            break;
        case 1:
            fraction &= ~((uint64_t{1} << r.below(52)) - 1);
            break;
        case 2:
            fraction &= (uint64_t{1} << r.below(52)) - 1;
            break;
        default:
            break;
    }
    return double_of(sign | (field << 52) | fraction);
}

// A double with a random sign, an exponent from lowest to lowest + span - 1 and the given
// 53-bit significand (a random one for 0). One draw after the other: compilers evaluate a
// call's arguments in different orders.
double random_double(Rng& r, int32_t lowest, uint64_t span, uint64_t significand53 = 0) {
    const bool negative = r.below(2) == 0;
    const int32_t exponent = lowest + static_cast<int32_t>(r.below(span));
    const uint64_t m = significand53 != 0 ? significand53 : HIDDEN | (r.next() & (HIDDEN - 1));
    return make_double(negative, exponent, m);
}

// A double of moderate size, so that products with any double reach every result range.
double moderate_double(Rng& r) {
    return random_double(r, -8, 17);
}

// Which product: the degree factor to a double, or the speed bar to an int.
enum class Kind { radians, bar };

struct Input {
    double a;
    double b;
};

uint64_t software(Kind kind, const Input& in) {
    if (kind == Kind::radians) {
        return bits_of(extended_product(EXTENDED_ONE_180TH, in.a, in.b));
    }
    return static_cast<uint32_t>(extended_product_int32(EXTENDED_ONE_100TH, in.a, in.b));
}

#if defined(__x86_64__)
constexpr bool HAVE_X87 = true;
const long double NATIVE_ONE_180TH = 1.0L / 180.0L;
const long double NATIVE_ONE_100TH = 0.01L;

// What the compiler emits for (1.0L / 180.0L) * angle * pi and for the speed bar when it
// optimises: the constant loaded whole, each double a memory operand of fmul (so that a
// signalling NaN there meets the x87's NaN rules unquietened), the result stored as a double
// or truncated to a 32-bit integer.
uint64_t native(Kind kind, const Input& in) {
    if (kind == Kind::radians) {
        double r = 0.0;
        asm("fldt %1\n\tfmull %2\n\tfmull %3\n\tfstpl %0"
            : "=m"(r)
            : "m"(NATIVE_ONE_180TH), "m"(in.a), "m"(in.b)
            : "st");
        return bits_of(r);
    }
    int32_t r = 0;
    asm("fldt %1\n\tfmull %2\n\tfmull %3\n\tfisttpl %0"
        : "=m"(r)
        : "m"(NATIVE_ONE_100TH), "m"(in.a), "m"(in.b)
        : "st");
    return static_cast<uint32_t>(r);
}
#else
constexpr bool HAVE_X87 = false;
uint64_t native(Kind, const Input&) {
    return 0;
}
#endif

// Filled in memory: on 32-bit x86 a double returned by a function passes through an x87
// register, which quietens a signalling NaN.
Input input_of(uint64_t a, uint64_t b) {
    Input in{};
    std::memcpy(&in.a, &a, sizeof a);
    std::memcpy(&in.b, &b, sizeof b);
    return in;
}

std::string describe(const Input& in) {
    char s[80];
    std::snprintf(s, sizeof s, "a=%016" PRIx64 " b=%016" PRIx64, bits_of(in.a), bits_of(in.b));
    return s;
}

// Every input against the x87 where there is one, and the hash of all results against the
// one recorded on x86-64.
void check_stream(Kind kind, const std::vector<Input>& inputs, uint64_t expected_hash) {
    Hash h;
    int mismatches = 0;
    for (const Input& in : inputs) {
        const uint64_t s = software(kind, in);
        h.add(s);
        if (HAVE_X87) {
            const uint64_t n = native(kind, in);
            if (s != n && ++mismatches <= 5) {
                ADD_FAILURE() << describe(in) << std::hex << " software " << s << " x87 " << n;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << inputs.size();
    EXPECT_EQ(h.h, expected_hash) << std::hex << "0x" << h.h << " over " << std::dec
                                  << inputs.size() << " inputs";
}

// Sorted and without repeats, by bit pattern, so that the stream does not depend on the
// order the values were found in.
std::vector<double> distinct(std::vector<double> v) {
    std::sort(v.begin(), v.end(), [](double x, double y) { return bits_of(x) < bits_of(y); });
    v.erase(std::unique(v.begin(), v.end(),
                        [](double x, double y) { return bits_of(x) == bits_of(y); }),
            v.end());
    return v;
}

// Random flights: the keys change every few frames, the frame lasts 0 to 120 ms (the clock
// holds it to 20..100), and now and then a wall contact takes 9 from the speed as the wall
// test does. Collected: the pitch both ways round (the craft's own turn negates it), the
// shake phase, the speed.
struct Flights {
    std::vector<double> angles;
    std::vector<double> speeds;
};

Flights fly_randomly(int flights, int frames) {
    Flights out;
    Rng r{0x5EED0001};
    for (int f = 0; f < flights; ++f) {
        PLAYERWORK p{};
        init_player(&p);
        TIMERWORK t{};
        init_timer(&t);
        uint32_t now = 0;
        int16_t keys[8] = {};
        for (int i = 0; i < frames; ++i) {
            if (r.below(6) == 0) {
                const uint64_t k = r.next();
                keys[KEYON_UP] = (k & 1) != 0 ? 1 : 0;
                keys[KEYON_DOWN] = (k & 2) != 0 ? 1 : 0;
                keys[KEYON_SPACE] = (k & 12) != 0 ? 1 : 0;
            }
            now += static_cast<uint32_t>(r.below(121));
            cont_time(&t, now);
            move_player(&p, &t, keys);
            if (r.below(50) == 0) {
                p.s_v = std::max(0.0, p.s_v - 9.0);
                p.th = 0.0;
                p.l = 15.0;
            }
            out.angles.push_back(p.roll.x);
            out.angles.push_back(-p.roll.x);
            out.angles.push_back(p.th);
            out.speeds.push_back(p.s_v);
        }
    }
    out.angles = distinct(out.angles);
    out.speeds = distinct(out.speeds);
    return out;
}

const Flights& flights() {
    static const Flights f = fly_randomly(100, 5000);
    return f;
}

TEST(ExtendedConstants, AreTheLiteralsRoundedTo64Bits) {
    // 1/180 = 0x0.016C16C16C..., 1/100 = 0x0.028F5C28F5C2...: the 65th bits are 0.
    EXPECT_EQ(extended_product(EXTENDED_ONE_180TH, 180.0, 1.0), 1.0);
    EXPECT_EQ(extended_product(EXTENDED_ONE_100TH, 100.0, 1.0), 1.0);
    if (!HAVE_X87) {
        GTEST_SKIP() << "no x87 here";
    }
#if defined(__x86_64__)
    for (const auto& [soft, hard] : {std::pair{EXTENDED_ONE_180TH, NATIVE_ONE_180TH},
                                     std::pair{EXTENDED_ONE_100TH, NATIVE_ONE_100TH}}) {
        int exponent = 0;
        const long double m = std::frexp(hard, &exponent);
        EXPECT_EQ(soft.significand, static_cast<uint64_t>(std::ldexp(m, 64)));
        EXPECT_EQ(soft.exponent, exponent - 1);
    }
#endif
}

// Every angle the game forms: the table and title angles (multiples of 0.05 degrees out to
// two turns either way, made both ways a table could make them), the ring bends halved, and
// the pitch and shake phase of random flights; with both values of pi.
TEST(ExtendedProduct, MatchesTheX87OnEveryGameAngle) {
    std::vector<double> angles = flights().angles;
    for (int i = -14400; i <= 14400; ++i) {
        angles.push_back(i * 0.05);
        angles.push_back(i / 20.0);
        angles.push_back(i * 0.5 / 10.0);
    }
    for (const double bend : {0.3, -0.3, 0.0}) {
        angles.push_back(bend / 2.0);
        angles.push_back(bend / -2.0);
    }
    angles = distinct(angles);
    std::vector<Input> inputs;
    for (const double a : angles) {
        inputs.push_back({a, PI_AXIS});
        inputs.push_back({a, PI_MATRIX});
    }
    check_stream(Kind::radians, inputs, 0x58262CB0C7B07219);
}

TEST(ExtendedProduct, MatchesTheX87OnRandomDoublesOfEveryExponent) {
    Rng r{0x5EED0002};
    std::vector<Input> inputs;
    for (int i = 0; i < 2000000; ++i) {
        inputs.push_back({any_double(r), any_double(r)});
    }
    for (int i = 0; i < 2000000; ++i) {
        inputs.push_back(r.below(2) == 0 ? Input{any_double(r), moderate_double(r)}
                                         : Input{moderate_double(r), any_double(r)});
    }
    check_stream(Kind::radians, inputs, 0x1DC1D2B6CDBB093C);
}

// A 53-bit significand m for which s x m lies within d units of the last dropped bit's
// half when the product is rounded to 64 bits: s x m (mod 2^bits) = 2^(bits-1) + d, with
// bits = 53 less the trailing zeros of s when the product reaches 2^127 and one fewer when
// it does not. Zero when no such m has 53 bits.
uint64_t near_half(uint64_t s, int64_t d, bool top, Rng& r) {
    const int zeros = __builtin_ctzll(s);
    const uint64_t odd = s >> zeros;
    const int bits = (top ? 53 : 52) - zeros;
    if (bits < 2) {
        return 0;
    }
    uint64_t inverse = odd;  // Newton's iteration for the inverse modulo 2^64
    for (int i = 0; i < 6; ++i) {
        inverse *= 2 - odd * inverse;
    }
    const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    const uint64_t target = (uint64_t{1} << (bits - 1)) + static_cast<uint64_t>(d);
    uint64_t m = (target * inverse) & mask;
    if (bits < 53) {
        const uint64_t span = uint64_t{1} << (53 - bits);
        m += (span / 2 + r.below(span / 2)) << bits;
    }
    return m >= HIDDEN && m < 2 * HIDDEN ? m : 0;
}

Extended first_product(double a) {
    return extended_mul(EXTENDED_ONE_180TH, extended_from_double(a));
}

// Inputs placed on the rounding boundaries: (1) the angle's product with 1/180 next to a
// half of its last bit, (2) pi chosen so that the second product is, (3) second products
// whose 64-bit result ends just below, at or just above the half of the double's last bit,
// normal or subnormal, where rounding twice could go wrong, and (4) exact halves in the
// second product whose rounding decides whether the 64-bit result ends on the double's half.
std::vector<Input> boundary_inputs() {
    Rng r{0x5EED0003};
    std::vector<Input> inputs;
    for (int i = 0; i < 20000; ++i) {
        const int64_t d = static_cast<int64_t>(r.below(41)) - 20;
        const uint64_t m = near_half(EXTENDED_ONE_180TH.significand, d, r.below(2) == 0, r);
        if (m != 0) {
            const double a = random_double(r, -4, 24, m);
            const double pis[3] = {PI_AXIS, PI_MATRIX, moderate_double(r)};
            inputs.push_back({a, pis[r.below(3)]});
        }
    }
    for (int i = 0; i < 20000; ++i) {
        const double a = moderate_double(r);
        const int64_t d = static_cast<int64_t>(r.below(41)) - 20;
        const uint64_t m = near_half(first_product(a).significand, d, r.below(2) == 0, r);
        if (m != 0) {
            inputs.push_back({a, random_double(r, 0, 5, m)});
        }
    }
    for (int found = 0; found < 100;) {
        const double a = moderate_double(r);
        const uint64_t s = first_product(a).significand;
        const bool top = r.below(2) == 0;
        const uint64_t m = near_half(s, 0, top, r);
        const Wide p = mul_wide(s, m << 11);
        const bool reached = (p.hi >> 63) != 0;
        const uint64_t kept = reached ? p.hi : (p.hi << 1) | (p.lo >> 63);
        const uint64_t rest = reached ? p.lo : p.lo << 1;
        if (m != 0 && reached == top && rest == TOP && (((kept & 0x7FF) + 1) >> 1) == 0x200) {
            inputs.push_back({a, random_double(r, 0, 5, m)});
            ++found;
        }
    }
    for (int found = 0; found < 3000;) {
        const bool subnormal = found % 2 == 1;
        const double a = subnormal ? random_double(r, -1069, 40) : moderate_double(r);
        const Extended p1 = first_product(a);
        const double b = random_double(r, 0, 3);
        const Extended p2 = extended_mul(p1, extended_from_double(b));
        const int32_t shift = std::min(64, 11 + std::max(0, -1022 - p2.exponent));
        if (shift >= 64) {
            continue;
        }
        const uint64_t low = p2.significand & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        if (low + 1 >= half && low <= half + 1) {
            inputs.push_back({a, b});
            ++found;
        }
    }
    return inputs;
}

TEST(ExtendedProduct, MatchesTheX87OnTheRoundingBoundaries) {
    check_stream(Kind::radians, boundary_inputs(), 0x9EF676C570387CAA);
}

// Every speed the bar meets: the flights' speeds, every step of 1/4000 from 0 to 100, 64
// doubles either side of each speed where the width changes (w/3 for w = 0..300), random
// speeds in range, and random doubles of every exponent (the integer indefinite beyond).
TEST(ExtendedProduct, MatchesTheX87OnEverySpeedOfTheBar) {
    std::vector<double> speeds = flights().speeds;
    for (int i = 0; i <= 400000; ++i) {
        speeds.push_back(i / 4000.0);
        speeds.push_back(i * 0.00025);
    }
    for (int w = 0; w <= 300; ++w) {
        double below = w / 3.0;
        double above = below;
        speeds.push_back(below);
        for (int k = 0; k < 64; ++k) {
            below = std::nextafter(below, -1.0);
            above = std::nextafter(above, 200.0);
            speeds.push_back(below);
            speeds.push_back(above);
        }
    }
    Rng r{0x5EED0004};
    for (int i = 0; i < 500000; ++i) {
        speeds.push_back(static_cast<double>(r.next() >> 11) * 0x1p-53 * 100.0);
        speeds.push_back(any_double(r));
    }
    std::vector<Input> inputs;
    for (const double s : distinct(speeds)) {
        inputs.push_back({s, 300.0});
    }
    for (int i = 0; i < 200000; ++i) {
        inputs.push_back({any_double(r), any_double(r)});
    }
    check_stream(Kind::bar, inputs, 0x2B61FDF3DCBB45BB);
}

// Single cases with their x86-64 results, for every target.
TEST(ExtendedProduct, GivesTheRecordedBitsOnSingleCases) {
    struct Case {
        const char* what;
        Kind kind;
        uint64_t a, b, expected;
    };
    const Case cases[] = {
        {"1 degree, axis pi", Kind::radians, 0x3FF0000000000000, 0x400921FAFC8B007A,
         0x3F91DF4663F11168},
        {"-0.15 degrees, matrix pi", Kind::radians, 0xBFC3333333333333, 0x400921FB54524550,
         0xBF657254C2D5907B},
        {"-0 stays -0", Kind::radians, 0x8000000000000000, 0x400921FAFC8B007A, 0x8000000000000000},
        {"overflow to infinity", Kind::radians, 0x7FEE42D130773B76, 0x7E37E43C8800759C,
         0x7FF0000000000000},
        {"huge negative finite", Kind::radians, 0xFFEE42D130773B76, 0x4066800000000000,
         0xFFEE42D130773B76},
        {"subnormal result", Kind::radians, 0x0000123456700000, 0x400921FAFC8B007A, 0x51569589A5},
        {"smallest subnormal from below half", Kind::radians, 0x0000000000000001,
         0x4059000000000000, 0x1},
        {"underflow to zero", Kind::radians, 0x0000000000000001, 0x3FE0000000000000, 0x0},
        {"infinity times zero", Kind::radians, 0x7FF0000000000000, 0x0000000000000000,
         0xFFF8000000000000},
        {"infinity times pi", Kind::radians, 0xFFF0000000000000, 0x400921FAFC8B007A,
         0xFFF0000000000000},
        {"quiet NaN angle keeps its payload", Kind::radians, 0x7FF8000000012345, 0x400921FAFC8B007A,
         0x7FF8000000012345},
        {"signalling NaN angle is quietened", Kind::radians, 0x7FF0000000012345, 0x400921FAFC8B007A,
         0x7FF8000000012345},
        {"quiet NaN over signalling pi", Kind::radians, 0x7FF8000000000001, 0x7FF4000000000000,
         0x7FF8000000000001},
        {"larger payload of two quiet NaNs", Kind::radians, 0x7FF8000000000001, 0xFFF8000000000002,
         0xFFF8000000000002},
        {"equal payloads, opposite signs", Kind::radians, 0x7FF8000000000005, 0xFFF8000000000005,
         0x7FF8000000000005},
        {"equal payloads, opposite signs", Kind::radians, 0xFFF8000000000005, 0x7FF8000000000005,
         0x7FF8000000000005},
        {"speed 5: 14 pixels, not 15", Kind::bar, 0x4014000000000000, 0x4072C00000000000, 0xE},
        {"speed 100", Kind::bar, 0x4059000000000000, 0x4072C00000000000, 0x12C},
        {"speed 1/3", Kind::bar, 0x3FD5555555555555, 0x4072C00000000000, 0x0},
        {"negative speed", Kind::bar, 0xC014000000000000, 0x4072C00000000000, 0xFFFFFFF2},
        {"NaN speed: integer indefinite", Kind::bar, 0x7FF8000000000000, 0x4072C00000000000,
         0x80000000},
        {"beyond 2^31: integer indefinite", Kind::bar, 0x4202A05F20000000, 0x4072C00000000000,
         0x80000000},
        {"double rounding", Kind::radians, 0x4005510FB42F0B2F, 0x400921FAFC8B007A,
         0x3FA7CF98421CBD34},
        {"double rounding", Kind::radians, 0x4006D1E961604263, 0x400921FAFC8B007A,
         0x3FA97D7A011B24D4},
    };
    for (const Case& c : cases) {
        const Input in = input_of(c.a, c.b);
        EXPECT_EQ(software(c.kind, in), c.expected) << c.what;
        if (HAVE_X87) {
            EXPECT_EQ(native(c.kind, in), c.expected) << c.what;
        }
    }
}

}  // namespace
