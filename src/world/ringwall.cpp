#include "world/ringwall.h"

const P2D rd2[8] = {{-40, -100}, {-100, -40}, {-100, 40}, {-40, 100},
                    {40, 100},   {100, 40},   {100, -40}, {40, -100}};

// The octagon with every edge cut into four.
const P2D rd[32] = {{-40, -100}, {-55, -85}, {-70, -70}, {-85, -55}, {-100, -40}, {-100, -20},
                    {-100, 0},   {-100, 20}, {-100, 40}, {-85, 55},  {-70, 70},   {-55, 85},
                    {-40, 100},  {-20, 100}, {0, 100},   {20, 100},  {40, 100},   {55, 85},
                    {70, 70},    {85, 55},   {100, 40},  {100, 20},  {100, 0},    {100, -20},
                    {100, -40},  {85, -55},  {70, -70},  {55, -85},  {40, -100},  {20, -100},
                    {0, -100},   {-20, -100}};

// Every point of rd pushed 2 units onward along the edge arriving at it, so that
// neighbouring faces overlap and no crack shows between them.
const P2D rds[32] = {{-42, -100}, {-57, -83}, {-72, -68}, {-87, -53}, {-102, -38}, {-100, -18},
                     {-100, 2},   {-100, 22}, {-100, 42}, {-83, 57},  {-68, 72},   {-53, 87},
                     {-38, 102},  {-18, 100}, {2, 100},   {22, 100},  {42, 100},   {57, 83},
                     {72, 68},    {87, 53},   {102, 38},  {100, 18},  {100, -2},   {100, -22},
                     {100, -42},  {83, -57},  {68, -72},  {53, -87},  {38, -102},  {18, -100},
                     {-2, -100},  {-22, -100}};

const P2D rd2s[8] = {{-42, -100}, {-102, -38}, {-100, 42}, {-38, 102},
                     {42, 100},   {102, 38},   {100, -42}, {38, -102}};

const P3D ringwallpara[RING_SHAPES] = {
    {0.0, 0.0, 0.0}, {0.3, 0.0, 0.0}, {-0.3, 0.0, 0.0}, {0.0, 0.3, 0.0}, {0.0, -0.3, 0.0}};

namespace {

// A quad with all four corners still in the plane z = 0.
void set_flat_face(FACE3D* face, const P2D& m, const P2D& s) {
    set_p3d(&face->m1, m.x, m.y, 0.0);
    set_p3d(&face->m2, m.x, m.y, 0.0);
    set_p3d(&face->s1, s.x, s.y, 0.0);
    set_p3d(&face->s2, s.x, s.y, 0.0);
}

// p <- g p + dir
void turn_and_move(P3D* p, const GYOURETU* g, const P3D* dir) {
    P3D t;
    mul_g(&t, g, p);
    copy_p3d(p, plus_p3d(&t, dir));
}

// The back corners turn by minus half the bend and move to the back cross-section, the
// front corners by plus half the bend to the front one.
void bend_face(FACE3D* face, const RINGWALLDATA* rw) {
    turn_and_move(&face->s1, &rw->bb_roll, &rw->b_dir);
    turn_and_move(&face->m1, &rw->bb_roll, &rw->b_dir);
    turn_and_move(&face->s2, &rw->ff_roll, &rw->f_dir);
    turn_and_move(&face->m2, &rw->ff_roll, &rw->f_dir);
    P3D e1 = face->m2;
    P3D e2 = face->s1;
    minus_p3d(&e1, &face->m1);
    minus_p3d(&e2, &face->m1);
    v_mul(&face->h, &e1, &e2);
}

void set_end_vectors(RINGWALLDATA* rw, double half_length) {
    P3D back;
    P3D front;
    set_p3d(&back, 0.0, 0.0, -half_length);
    set_p3d(&front, 0.0, 0.0, half_length);
    mul_g(&rw->b_dir, &rw->bb_roll, &back);
    mul_g(&rw->f_dir, &rw->ff_roll, &front);
}

// R <- factor x R: every bend is composed in slot 20's frame.
void turn_left(GYOURETU* r, const GYOURETU* factor) {
    GYOURETU t;
    copy_g(r, mtrix_g(&t, factor, r));
}

// D <- D + R v
void add_turned(P3D* d, const GYOURETU* r, const P3D* v) {
    P3D t;
    plus_p3d(d, mul_g(&t, r, v));
}

// D <- D - R v
void sub_turned(P3D* d, const GYOURETU* r, const P3D* v) {
    P3D t;
    minus_p3d(d, mul_g(&t, r, v));
}

}  // namespace

void set_ringwall(RINGWALLWORK* rwp, const P3D* ringwallpara, int32_t k) {
    RINGWALLDATA* fine = &rwp->ringwallsel[k];
    RINGWALLDATA* coarse = &rwp->ringwallsel2[k];
    const P3D rho = ringwallpara[k];
    copy_p3d(&fine->roll, &rho);
    copy_p3d(&coarse->roll, &rho);

    GYOURETU g1;
    GYOURETU g2;
    P3D half = rho;
    set_roll_g(&g1, div_p3d(&half, 2.0));
    half = rho;
    set_roll_g(&g2, div_p3d(&half, -2.0));
    for (RINGWALLDATA* rw : {fine, coarse}) {
        copy_g(&rw->ff_roll, &g1);
        copy_g(&rw->bf_roll, &g1);
        copy_g(&rw->bb_roll, &g2);
        copy_g(&rw->fb_roll, &g2);
    }

    for (int i = 0; i < RING_FACES; ++i) {
        set_flat_face(&fine->face[i], rd[i], rds[(i + 1) % RING_FACES]);
    }
    for (int i = 0; i < RING_FACES; i += 4) {
        set_flat_face(&coarse->face[i], rd2[i / 4], rd2s[(i / 4 + 1) % 8]);
    }

    // The detailed faces reach half a unit past each end plane, so neighbouring near
    // rings overlap by one unit.
    set_end_vectors(fine, 10.5);
    set_end_vectors(coarse, 10.0);
    for (int i = 0; i < RING_FACES; ++i) {
        bend_face(&fine->face[i], fine);
    }
    for (int i = 0; i < RING_FACES; i += 4) {
        bend_face(&coarse->face[i], coarse);
    }
    copy_p3d(&fine->b_dir, &coarse->b_dir);
    copy_p3d(&fine->f_dir, &coarse->f_dir);
}

void set_tunnel(RINGWALLWORK* rwp) {
    const P3D zero = {0.0, 0.0, 0.0};
    GYOURETU r;
    P3D d;

    set_roll_g(&r, &zero);
    d = zero;
    for (int h = 20; h < 140; ++h) {
        const RINGWALLDATA* s = &rwp->ringwallsel[ring_slot(rwp, h)->hring];
        if (h != 20) {
            turn_left(&r, &s->bf_roll);
            sub_turned(&d, &r, &s->b_dir);
        }
        copy_g(&ring_slot(rwp, h)->roll, &r);
        copy_p3d(&ring_slot(rwp, h)->dir, &d);
        add_turned(&d, &r, &s->f_dir);
        turn_left(&r, &s->ff_roll);
    }

    set_roll_g(&r, &zero);
    d = zero;
    for (int h = 20; h >= 10; --h) {
        const RINGWALLDATA* s = &rwp->ringwallsel[ring_slot(rwp, h)->hring];
        if (h != 20) {
            turn_left(&r, &s->fb_roll);
            sub_turned(&d, &r, &s->f_dir);
        }
        copy_g(&ring_slot(rwp, h)->roll, &r);
        copy_p3d(&ring_slot(rwp, h)->dir, &d);
        add_turned(&d, &r, &s->b_dir);
        turn_left(&r, &s->bb_roll);
    }
}
