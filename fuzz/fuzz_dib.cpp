// The packed 8-bit DIB loader: a malformed image is refused; an accepted one can be drawn
// from, whole, without reading outside it. The destination is small and the quads are too,
// but they map the whole image, so every texel corner is read.
#include "fuzz_support.h"
#include "graphics/bitmap.h"
#include "graphics/blit.h"
#include "graphics/texmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    B_HEADER bheader = {};
    bheader.InfoHeader.biSize = 40;
    bheader.InfoHeader.biPlanes = 1;
    bheader.InfoHeader.biBitCount = 8;
    WGBITMAP image = {};
    if (LoadWinGBitmapFromMemory(data, size, &bheader, &image) == nullptr) {
        return 0;
    }
    constexpr int FRAME = 64;
    WGBITMAP frame = {};
    CreateWinGBitmap(&bheader, &frame, FRAME, FRAME);
    const int w = image.InfoHeader.biWidth;
    const int h = picture_height(&image);
    const int cw = w < FRAME ? w : FRAME;
    const int ch = h < FRAME ? h : FRAME;
    // The blits read the image's corner cells: its first and its last rows and columns.
    PutNum(&frame, 0, 0, &image, 0, 0, cw, ch);
    PutNum(&frame, 0, 0, &image, w - cw, h - ch, cw, ch);
    CopyBuffer(&frame, 0, 0, &image, w - cw / 32 * 32, h - ch, cw / 32 * 32, ch);
    Q_TexMap(&frame, 10, 10, 14, 50, 52, 8, 54, 56, &image, 0, 0, w, h);
    P_TexMap(&frame, 8, 8, 56, 10, 10, 54, &image, 0, 0, w, h);
    return 0;
}
