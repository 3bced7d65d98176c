// The packed 8-bit DIB loader: a malformed image is refused; an accepted one can be drawn
// from, whole, without reading outside it.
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
    WGBITMAP frame = {};
    CreateWinGBitmap(&bheader, &frame, 520, 440);
    const int w = image.InfoHeader.biWidth;
    const int h = picture_height(&image);
    const int cw = w < 520 ? w : 520;
    const int ch = h < 440 ? h : 440;
    PutNum(&frame, 0, 0, &image, 0, 0, cw, ch);
    CopyBuffer(&frame, 0, 0, &image, 0, 0, cw / 32 * 32, ch);
    Q_TexMap(&frame, 100, 100, 120, 300, 400, 90, 380, 320, &image, 0, 0, w, h);
    P_TexMap(&frame, 100, 100, 400, 110, 110, 330, &image, 0, 0, w, h);
    return 0;
}
