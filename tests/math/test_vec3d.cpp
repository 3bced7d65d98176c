// Vector and matrix arithmetic: rotations, products, projection and the two values of pi.
#include <cmath>

#include <gtest/gtest.h>

#include "math/vec3d.h"

namespace {

// The shorter pi is about 6.5e-7 below the true one, so a quarter turn of a unit vector is off by
// about 3.3e-7, which this still lets through.
constexpr double EPS = 1e-6;

void expect_near(const P3D& got, double x, double y, double z) {
    EXPECT_NEAR(got.x, x, EPS);
    EXPECT_NEAR(got.y, y, EPS);
    EXPECT_NEAR(got.z, z, EPS);
}

TEST(DegToRad, FormsTheProductInLongDoubleInTheStatedOrder) {
    // Each expected value differs in its last bit from the plain double product, or from
    // angle x pi / 180.
    struct Case {
        double angle;
        double pi;
        double radians;
    };
    const Case cases[] = {
        {0.1, PI_AXIS, 0x1.c98709fe81bdap-10},
        {20.0, PI_MATRIX, 0x1.657184af3cbd5p-2},
        {0.15, PI_MATRIX, 0x1.57254c2d5907bp-9},
        {-0.15, PI_MATRIX, -0x1.57254c2d5907bp-9},
    };
    // The comparison is exact, since a tolerance would hide the last-bit differences these cases
    // exist for.
    for (const Case& c : cases) {
        EXPECT_EQ(deg_to_rad(c.angle, c.pi), c.radians) << c.angle;
    }
}

// Each axis is checked on the two axes it moves and the one it leaves alone. The y roll runs
// against the right-hand rule: it takes x to z and z to -x, while the x roll takes y to z and the
// z roll x to y.
TEST(SingleAxisRotation, QuarterTurns) {
    using Roll = P3D* (*)(double, P3D*);
    struct Case {
        Roll roll;
        P3D in;
        P3D out;
    };
    const Case cases[] = {
        {g_xroll, {0, 1, 0}, {0, 0, 1}},  {g_xroll, {0, 0, 1}, {0, -1, 0}},
        {g_xroll, {5, 0, 0}, {5, 0, 0}},  {g_yroll, {1, 0, 0}, {0, 0, 1}},
        {g_yroll, {0, 0, 1}, {-1, 0, 0}}, {g_yroll, {0, 5, 0}, {0, 5, 0}},
        {g_zroll, {1, 0, 0}, {0, 1, 0}},  {g_zroll, {0, 1, 0}, {-1, 0, 0}},
        {g_zroll, {0, 0, 5}, {0, 0, 5}},
    };
    for (const Case& c : cases) {
        P3D p = c.in;
        // The roll changes the point in place and hands back the same pointer, which is what lets
        // rolls be nested in one expression.
        EXPECT_EQ(c.roll(90.0, &p), &p);
        expect_near(p, c.out.x, c.out.y, c.out.z);
    }
}

TEST(SingleAxisRotation, UsesTheShortPi) {
    // With pi = 3.141592 a half turn falls short of -1 by about 2.8e-13.
    P3D p = {1, 0, 0};
    g_zroll(180.0, &p);
    // The longer PI_MATRIX would fail here: its cosine rounds to exactly -1.
    EXPECT_GT(p.x, -1.0);
    EXPECT_LT(p.x, -1.0 + 1e-12);
}

TEST(SetRollG, ZeroTripleIsTheIdentity) {
    GYOURETU g;
    const P3D zero = {0, 0, 0};
    EXPECT_EQ(set_roll_g(&g, &zero), &g);
    const double id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double got[9] = {g.a, g.b, g.c, g.d, g.e, g.f, g.g, g.h, g.i};
    for (int k = 0; k < 9; ++k) {
        // An exact comparison, though == takes -0.0 for 0, so the sign of a zero entry is free.
        EXPECT_EQ(got[k], id[k]) << k;
    }
}

TEST(SetRollG, QuarterTurnAboutX) {
    GYOURETU g;
    const P3D r = {90, 0, 0};
    const P3D y = {0, 1, 0};
    P3D out;
    mul_g(&out, set_roll_g(&g, &r), &y);
    expect_near(out, 0, 0, 1);
}

TEST(SetRollG, TurnsAboutXThenYThenZ) {
    const P3D r = {30, 40, 50};
    GYOURETU g;
    set_roll_g(&g, &r);
    const P3D probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, -2, 7}};
    // The three unit vectors pick out the matrix's columns one by one; the last probe mixes all of
    // them.
    for (const P3D& v : probes) {
        P3D out;
        mul_g(&out, &g, &v);
        P3D step = v;
        // The innermost call runs first, so the order is x, y, z. The rolls overwrite their
        // argument, hence the copy in step.
        g_zroll(r.z, g_yroll(r.y, g_xroll(r.x, &step)));
        // The single-axis rotations use the shorter pi, hence the tolerance.
        expect_near(out, step.x, step.y, step.z);
    }
}

TEST(MtrixG, MultipliesDByS) {
    GYOURETU d;
    GYOURETU s;
    const P3D rx = {90, 0, 0};
    const P3D ry = {0, 90, 0};
    set_roll_g(&d, &rx);
    set_roll_g(&s, &ry);
    GYOURETU r;
    EXPECT_EQ(mtrix_g(&r, &d, &s), &r);
    const P3D v = {1, 2, 3};
    P3D sv;
    P3D dsv;
    // The inner product is formed first: s turns the vector, then d turns the result.
    mul_g(&dsv, &d, mul_g(&sv, &s, &v));
    P3D rv;
    mul_g(&rv, &r, &v);
    expect_near(rv, dsv.x, dsv.y, dsv.z);
    P3D dv;
    P3D sdv;
    mul_g(&sdv, &s, mul_g(&dv, &d, &v));
    // Rules out the swapped product. Here rv is about {-3, -1, 2} and sdv about {-2, -3, 1}, a
    // summed difference of 4.
    EXPECT_GT(std::fabs(rv.x - sdv.x) + std::fabs(rv.y - sdv.y) + std::fabs(rv.z - sdv.z), 1.0);
}

TEST(MtrixG, RowTimesColumn) {
    const GYOURETU d = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const GYOURETU s = {2, 0, 1, 1, 3, 0, 0, 1, 4};
    GYOURETU r;
    mtrix_g(&r, &d, &s);
    // The first entry is 1*2 + 2*1 + 3*0 = 4; with the factors swapped it would be 2*1 + 0*4 + 1*7
    // = 9. Whole numbers this small are exact in a double.
    const double want[9] = {4, 9, 13, 13, 21, 28, 22, 33, 43};
    const double got[9] = {r.a, r.b, r.c, r.d, r.e, r.f, r.g, r.h, r.i};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(got[k], want[k]) << k;
    }
}

TEST(VectorOps, CrossDotAndScaling) {
    const P3D a = {1, 2, 3};
    const P3D b = {4, 5, 6};
    P3D r;
    v_mul(&r, &a, &b);
    expect_near(r, -3, 6, -3);
    EXPECT_EQ(s_mul(&a, &b), 32.0);

    struct Case {
        P3D s;
        double a;
        P3D want;
    };
    // {3, 0, 4} has length 5, so length 10 doubles it. A zero vector has no direction and must
    // give zero, not NaN.
    const Case cases[] = {{{0, 0, 0}, 10, {0, 0, 0}}, {{3, 0, 4}, 10, {6, 0, 8}}};
    for (const Case& c : cases) {
        // Nonzero start values show that set_v writes all three components, for the zero vector
        // too.
        P3D d = {9, 9, 9};
        set_v(&d, &c.s, c.a);
        expect_near(d, c.want.x, c.want.y, c.want.z);
    }
}

TEST(Toshi, AddsAHalfAndTruncatesTowardZero) {
    struct Case {
        P3D p;
        double z;
        P2D want;
    };
    // x * z / p.z + 0.5 is cut toward zero, so 10 gives 10.5 and then 10, but -10 gives -9.5 and
    // then -9. A depth of zero gives {0, 0} instead of a division.
    const Case cases[] = {
        {{10, -10, 150}, 150, {10, -9}}, {{1.7, 1.4, 1}, 1, {2, 1}},
        {{-0.4, -1.7, 1}, 1, {0, -1}},   {{123, -45, 0}, 150, {0, 0}},
        {{50, 30, 100}, 150, {75, 45}},
    };
    for (const Case& c : cases) {
        P2D q = {7, 7};
        EXPECT_EQ(toshi(&q, c.z, &c.p), &q);
        EXPECT_EQ(q.x, c.want.x) << c.p.x << " " << c.p.y;
        EXPECT_EQ(q.y, c.want.y) << c.p.x << " " << c.p.y;
    }
}

// The dot products are 5, 0 and -5: a face seen edge-on counts as turned away.
TEST(ChekFace, OnlyAPositiveDotProductFaces) {
    const P3D eye_to_corner = {0, 0, 5};
    const P3D away = {0, 1, 1};
    const P3D side = {1, 1, 0};
    const P3D toward = {0, 0, -1};
    EXPECT_EQ(chek_face(&eye_to_corner, &away), 1);
    EXPECT_EQ(chek_face(&eye_to_corner, &side), 0);
    EXPECT_EQ(chek_face(&eye_to_corner, &toward), 0);
}

// At 90 degrees the sine of the short quarter turn is just under 1, so 100 times it is cut to 99,
// while the tiny cosine part is cut to 0.
TEST(RoundP, TruncatesWithoutAddingAHalf) {
    struct Case {
        double th;
        double l;
        P2D want;
    };
    // With pi = 3.141592 the half turn's cosine is a little above -1.
    const Case cases[] = {{180, 100, {-99, 0}}, {0, 100, {100, 0}}, {90, 100, {0, 99}}};
    for (const Case& c : cases) {
        P2D d;
        round_p(&d, c.th, c.l);
        EXPECT_EQ(d.x, c.want.x) << c.th;
        EXPECT_EQ(d.y, c.want.y) << c.th;
    }
}

}  // namespace
