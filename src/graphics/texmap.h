// Texture-mapped quadrilateral and parallelogram fills.
//
// The quadrilateral m1, m2, s1, s2 is swept from the line m1-s1 to the line m2-s2; source
// rows advance from sy towards sy + shight along the sweep, source columns from sx towards
// sx + swide along each line. All stepping is by the carries of 8- and 16-bit fixed-point
// fractions: a handful of divisions per figure, two per line, none per pixel. Nothing is
// clipped: the caller keeps the figure inside the destination. A call whose corners leave
// the destination, or whose rectangle leaves the source, draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/wgbitmap.h"

// Colour-keyed (index 0 is not drawn).
int Q_TexMap(WGBITMAP* dpwg, int pmx1, int pmy1, int pmx2, int pmy2, int psx1, int psy1, int psx2,
             int psy2, const WGBITMAP* spwg, int sx, int sy, int swide, int shight);
// Opaque.
int Q_TexMap_h(WGBITMAP* dpwg, int pmx1, int pmy1, int pmx2, int pmy2, int psx1, int psy1, int psx2,
               int psy2, const WGBITMAP* spwg, int sx, int sy, int swide, int shight);
// The part of the destination a caller keeps: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct KeptWindow {
    int32_t x0, y0, x1, y1;
};

// As Q_TexMap and Q_TexMap_h, for a caller that keeps only a window of the destination:
// a line of the sweep that lies wholly outside it is not drawn. Inside the window the
// pixels come out exactly as from the plain fill; outside it they are left undefined.
int Q_TexMap_kept(WGBITMAP* dpwg, const KeptWindow& kept, int pmx1, int pmy1, int pmx2, int pmy2,
                  int psx1, int psy1, int psx2, int psy2, const WGBITMAP* spwg, int sx, int sy,
                  int swide, int shight);
int Q_TexMap_h_kept(WGBITMAP* dpwg, const KeptWindow& kept, int pmx1, int pmy1, int pmx2, int pmy2,
                    int psx1, int psy1, int psx2, int psy2, const WGBITMAP* spwg, int sx, int sy,
                    int swide, int shight);
// One line of a windowed quadrilateral fill as it walks it: from the pixel p, which it does
// not write, count steps of major, each plus minor when the 16-bit fraction g (in the upper
// half of a 32-bit accumulator) carries, or plus minor on every step of a diagonal; the
// texel pointer from s, q columns a step plus one when the 8-bit fraction r (in the top
// byte) carries; the last step reads column last of s.
struct SweepLine {
    uint8_t* p;
    const uint8_t* s;
    intptr_t major, minor;
    uint32_t g, count;
    uintptr_t q;
    uint32_t r, last;
    bool diagonal;
};
// The lines that Q_TexMap_kept and Q_TexMap_h_kept draw for these arguments, in order, for
// measuring the fills against the bare walk they make. The pointers address dpwg and spwg.
void Q_TexMap_lines(const WGBITMAP* dpwg, const KeptWindow& kept, int pmx1, int pmy1, int pmx2,
                    int pmy2, int psx1, int psy1, int psx2, int psy2, const WGBITMAP* spwg, int sx,
                    int sy, int swide, int shight, std::vector<SweepLine>* out);
// Parallelogram with corner o, row end mv and row-advance end sv; colour-keyed.
int P_TexMap(WGBITMAP* dpwg, int ox, int oy, int mvx, int mvy, int svx, int svy,
             const WGBITMAP* spwg, int sx, int sy, int swide, int shight);
