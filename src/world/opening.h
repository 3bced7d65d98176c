// The opening cube: six faces carrying the same picture, drawn for one angle.
#pragma once

#include "graphics/wgbitmap.h"
#include "world/ringwall.h"

extern const FACE3D open_v[6];

void prn_opening(WGBITMAP* dwg, const WGBITMAP* swg, double th);
