/*
 * Turns, shifts, scales and multiplies 3-vectors and builds a rotation matrix from three angles.
 * Angles go from degrees through deg_to_rad into cr_cos and cr_sin, the single-axis rolls by way
 * of turn_pair. That leaves the square root in set_v as the one call into the C library's maths.
 */
#include "math/vec3d.h"

#include <cmath>

#include "math/extended.h"
#include "math/trig.h"

namespace {

// Turns the pair (a, b) by t degrees: a' = c·a − s·b, b' = s·a + c·b, both from the old values.
void turn_pair(double t, double* a, double* b) {
    const double k = deg_to_rad(t, PI_AXIS);
    const double c = cr_cos(k);
    const double s = cr_sin(k);
    const double a0 = *a;
    const double b0 = *b;
    *a = c * a0 - s * b0;
    *b = s * a0 + c * b0;
}

}  // namespace

double deg_to_rad(double angle, double pi) {
    return extended_product(EXTENDED_ONE_180TH, angle, pi);
}

P3D* g_xroll(double t, P3D* p) {
    turn_pair(t, &p->y, &p->z);
    return p;
}

P3D* g_yroll(double t, P3D* p) {
    turn_pair(t, &p->x, &p->z);
    return p;
}

P3D* g_zroll(double t, P3D* p) {
    turn_pair(t, &p->x, &p->y);
    return p;
}

P3D* g_offset(double x, double y, double z, P3D* p) {
    p->x += x;
    p->y += y;
    p->z += z;
    return p;
}

// The matrix equals g_xroll, then g_yroll, then g_zroll multiplied out, apart from the slightly
// different pi; another order gives another matrix.
GYOURETU* set_roll_g(GYOURETU* gp, const P3D* rp) {
    const double rx = deg_to_rad(rp->x, PI_MATRIX);
    const double ry = deg_to_rad(rp->y, PI_MATRIX);
    const double rz = deg_to_rad(rp->z, PI_MATRIX);
    const double sx = cr_sin(rx);
    const double sy = cr_sin(ry);
    const double sz = cr_sin(rz);
    const double cx = cr_cos(rx);
    const double cy = cr_cos(ry);
    const double cz = cr_cos(rz);
    gp->a = cz * cy;
    gp->b = -cz * sy * sx - sz * cx;
    gp->c = -cz * sy * cx + sz * sx;
    gp->d = sz * cy;
    gp->e = -sz * sy * sx + cz * cx;
    gp->f = -sz * sy * cx - cz * sx;
    gp->g = sy;
    gp->h = cy * sx;
    gp->i = cy * cx;
    return gp;
}

P3D* mul_p3d(P3D* d, double p) {
    d->x *= p;
    d->y *= p;
    d->z *= p;
    return d;
}

P3D* div_p3d(P3D* d, double p) {
    d->x /= p;
    d->y /= p;
    d->z /= p;
    return d;
}

P3D* set_p3d(P3D* d, double x, double y, double z) {
    d->x = x;
    d->y = y;
    d->z = z;
    return d;
}

// r must be neither a nor b: r->x is written before the later lines read a->x and b->x.
P3D* v_mul(P3D* r, const P3D* a, const P3D* b) {
    r->x = a->y * b->z - a->z * b->y;
    r->y = a->z * b->x - a->x * b->z;
    r->z = a->x * b->y - a->y * b->x;
    return r;
}

double s_mul(const P3D* s, const P3D* d) {
    return s->x * d->x + s->y * d->y + s->z * d->z;
}

// Gives s the length a: (3, 0, 4) with a = 10 has sa = 25 and l = 5 and becomes (6, 0, 8). d may
// be s.
P3D* set_v(P3D* d, const P3D* s, double a) {
    const double sa = s_mul(s, s);
    if (sa <= 0.0) {
        return set_p3d(d, 0.0, 0.0, 0.0);
    }
    const double l = std::sqrt(sa);
    return set_p3d(d, s->x / l * a, s->y / l * a, s->z / l * a);
}

int16_t chek_face(const P3D* p1, const P3D* p2) {
    return s_mul(p1, p2) > 0.0 ? 1 : 0;
}

// Truncation shows at the axes: th = 90 with l = 100 gives (0, 99), because PI_AXIS is just under
// pi and the sine stays just below 1.
P2D* round_p(P2D* d, double th, double l) {
    const double r = deg_to_rad(th, PI_AXIS);
    d->x = trunc_i32(cr_cos(r) * l);
    d->y = trunc_i32(cr_sin(r) * l);
    return d;
}
