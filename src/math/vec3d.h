// Vector and matrix arithmetic in double precision, angles in degrees.
//
// Every operation writes into a caller-given destination and returns it, so calls nest.
// The matrix and vector steps the tunnel takes for every ring each frame are inline.
// Two values of pi are used and are not interchangeable: 3.141592 in the single-axis
// rotations and round_p, 3.141592654 in set_roll_g. A degree angle becomes radians as
// (1/180) x angle x pi, formed in the x87 extended format (computed in software).
#pragma once

#include <cstdint>
#include <limits>

struct P3D {
    double x, y, z;
};

struct P2D {
    int32_t x, y;
};

// 3 x 3 matrix, row by row: (a b c), (d e f), (g h i).
struct GYOURETU {
    double a, b, c, d, e, f, g, h, i;
};

constexpr double PI_AXIS = 3.141592;       // single-axis rotations, round_p, the craft's shake
constexpr double PI_MATRIX = 3.141592654;  // set_roll_g
// Degrees to radians as (1/180) x angle x pi, each product rounded to a 64-bit significand,
// then to double.
double deg_to_rad(double angle, double pi);

P3D* g_xroll(double t, P3D* p);
P3D* g_yroll(double t, P3D* p);
P3D* g_zroll(double t, P3D* p);
P3D* g_offset(double x, double y, double z, P3D* p);
GYOURETU* set_roll_g(GYOURETU* gp, const P3D* rp);

inline P3D* mul_g(P3D* r, const GYOURETU* gp, const P3D* p) {
    r->x = gp->a * p->x + gp->b * p->y + gp->c * p->z;
    r->y = gp->d * p->x + gp->e * p->y + gp->f * p->z;
    r->z = gp->g * p->x + gp->h * p->y + gp->i * p->z;
    return r;
}

inline GYOURETU* copy_g(GYOURETU* d, const GYOURETU* s) {
    *d = *s;
    return d;
}

inline GYOURETU* mtrix_g(GYOURETU* r, const GYOURETU* d, const GYOURETU* s) {
    r->a = d->a * s->a + d->b * s->d + d->c * s->g;
    r->b = d->a * s->b + d->b * s->e + d->c * s->h;
    r->c = d->a * s->c + d->b * s->f + d->c * s->i;
    r->d = d->d * s->a + d->e * s->d + d->f * s->g;
    r->e = d->d * s->b + d->e * s->e + d->f * s->h;
    r->f = d->d * s->c + d->e * s->f + d->f * s->i;
    r->g = d->g * s->a + d->h * s->d + d->i * s->g;
    r->h = d->g * s->b + d->h * s->e + d->i * s->h;
    r->i = d->g * s->c + d->h * s->f + d->i * s->i;
    return r;
}

inline P3D* plus_p3d(P3D* d, const P3D* s) {
    d->x += s->x;
    d->y += s->y;
    d->z += s->z;
    return d;
}

inline P3D* minus_p3d(P3D* d, const P3D* s) {
    d->x -= s->x;
    d->y -= s->y;
    d->z -= s->z;
    return d;
}

inline P3D* copy_p3d(P3D* d, const P3D* s) {
    *d = *s;
    return d;
}

P3D* mul_p3d(P3D* d, double p);
P3D* div_p3d(P3D* d, double p);
P3D* set_p3d(P3D* d, double x, double y, double z);
P3D* v_mul(P3D* r, const P3D* a, const P3D* b);
double s_mul(const P3D* s, const P3D* d);
P3D* set_v(P3D* d, const P3D* s, double a);

// Truncation toward zero, held inside the 32-bit range so that a point just in front of
// the eye cannot overflow the conversion.
inline int32_t trunc_i32(double v) {
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    if (!(v > lo)) {
        return v < 0.0 ? std::numeric_limits<int32_t>::min() : 0;
    }
    if (v >= hi) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(v);
}

// Inline: the tunnel projects thousands of corners a frame.
inline P2D* toshi(P2D* p2, double z, const P3D* p3) {
    if (p3->z == 0.0) {
        p2->x = 0;
        p2->y = 0;
        return p2;
    }
    p2->x = trunc_i32(z * p3->x / p3->z + 0.5);
    p2->y = trunc_i32(z * p3->y / p3->z + 0.5);
    return p2;
}
int16_t chek_face(const P3D* p1, const P3D* p2);
P2D* round_p(P2D* d, double th, double l);
