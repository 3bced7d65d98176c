// The 8-bit picture record, its addressing rule, and the palette records.
//
// Every picture the game draws or draws from is a WGBITMAP: header, colour table, the
// pixel memory it owns, a pointer to the first byte of that memory, the row stride and the
// row direction. Drawing primitives convert a picture coordinate once into a byte address
// and a signed row step (pixel_address) and never look at the direction again.
#pragma once

#include <cstdint>
#include <memory>

struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;  // negative: top-down
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

struct PALETTEENTRY {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
};

constexpr uint8_t PC_NOCOLLAPSE = 4;

// A complete 256-colour bitmap description: the template every bitmap is made from.
struct B_HEADER {
    BITMAPINFOHEADER InfoHeader;
    RGBQUAD ColorTable[256];
};

// A logical palette of 256 entries.
struct PPALETTE {
    uint16_t Version;
    uint16_t NumberOfEntries;
    PALETTEENTRY aEntries[256];
};

struct WGBITMAP {
    BITMAPINFOHEADER InfoHeader;
    RGBQUAD ct[256];
    std::unique_ptr<uint8_t[]> hbtm;  // owns the pixel memory; null if never filled
    uint8_t* psb;                     // memory row 0
    int32_t bwide;                    // row stride: width rounded up to a multiple of 4
    int32_t bdir;                     // -1 top-down, +1 bottom-up
};

// A byte address and the signed step from one picture row to the next one down.
struct PixelAddress {
    uint8_t* p;
    int32_t row_step;
};

// The addressing rule: pixel (x, y), y counted from the top of the picture as displayed.
inline PixelAddress pixel_address(const WGBITMAP* wg, int32_t x, int32_t y) {
    if (wg->bdir < 0) {
        return {wg->psb + static_cast<intptr_t>(y) * wg->bwide + x, wg->bwide};
    }
    const int32_t h = wg->InfoHeader.biHeight;
    return {wg->psb + static_cast<intptr_t>(h - 1 - y) * wg->bwide + x, -wg->bwide};
}

// Picture height in rows, whatever the direction.
inline int32_t picture_height(const WGBITMAP* wg) {
    return wg->InfoHeader.biHeight < 0 ? -wg->InfoHeader.biHeight : wg->InfoHeader.biHeight;
}

// The picture has pixels and is at least wide x hight: the fills, which clip nothing, may
// draw into or read from all of that.
inline bool big_enough(const WGBITMAP* wg, int32_t wide, int32_t hight) {
    return wg->psb != nullptr && wg->InfoHeader.biWidth >= wide && picture_height(wg) >= hight;
}
