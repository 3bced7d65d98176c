#include "world/opening.h"

#include "graphics/frame.h"
#include "graphics/texmap.h"

// A cube of half-size 100; the normals point inward, so a face is seen when its corner and
// its normal point the same way from the eye.
const FACE3D open_v[6] = {
    {0, {-100, -100, 100}, {-100, -100, -100}, {100, -100, 100}, {100, -100, -100}, {0, 1, 0}},
    {0, {-100, -100, -100}, {-100, 100, -100}, {100, -100, -100}, {100, 100, -100}, {0, 0, 1}},
    {0, {-100, -100, 100}, {-100, 100, 100}, {-100, -100, -100}, {-100, 100, -100}, {1, 0, 0}},
    {0, {100, -100, 100}, {100, 100, 100}, {-100, -100, 100}, {-100, 100, 100}, {0, 0, -1}},
    {0, {100, -100, -100}, {100, 100, -100}, {100, -100, 100}, {100, 100, 100}, {-1, 0, 0}},
    {0, {100, 100, 100}, {100, 100, -100}, {-100, 100, 100}, {-100, 100, -100}, {0, -1, 0}},
};

namespace {

constexpr double CUBE_DISTANCE = 800.0;
constexpr double OPENING_SCREEN_DISTANCE = 600.0;
// The cube turns about a point five rows above the screen's centre.
constexpr int CUBE_X = CENTRE_X;
constexpr int CUBE_Y = CENTRE_Y - 5;
constexpr int PICTURE_SIZE = 240;

P3D* tumble(P3D* p, double th) {
    return g_xroll(th, g_yroll(th, p));
}

P2D project_corner(const P3D& corner, double th) {
    P3D p = corner;
    g_offset(0.0, 0.0, CUBE_DISTANCE, tumble(&p, th));
    P2D q;
    toshi(&q, OPENING_SCREEN_DISTANCE, &p);
    return q;
}

}  // namespace

void prn_opening(WGBITMAP* dwg, const WGBITMAP* swg, double th) {
    // The fills clip nothing: the picture and the work bitmap must be there in full.
    if (!big_enough(dwg, FRAME_W, FRAME_H) || !big_enough(swg, PICTURE_SIZE, PICTURE_SIZE)) {
        return;
    }
    for (const FACE3D& face : open_v) {
        P3D n = face.h;
        tumble(&n, th);
        P3D p = face.m1;
        g_offset(0.0, 0.0, CUBE_DISTANCE, tumble(&p, th));
        if (chek_face(&p, &n) == 0) {
            continue;
        }
        const P2D m1 = project_corner(face.m1, th);
        const P2D m2 = project_corner(face.m2, th);
        const P2D s1 = project_corner(face.s1, th);
        const P2D s2 = project_corner(face.s2, th);
        Q_TexMap_h(dwg, m1.x + CUBE_X, m1.y + CUBE_Y, m2.x + CUBE_X, m2.y + CUBE_Y, s1.x + CUBE_X,
                   s1.y + CUBE_Y, s2.x + CUBE_X, s2.y + CUBE_Y, swg, 0, 0, PICTURE_SIZE,
                   PICTURE_SIZE);
    }
}
