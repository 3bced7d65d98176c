/*
 * Sets up the 256-colour palette that the images are drawn with, loads the images and gives their
 * bitmaps back at the end. setup_images_and_palette loads the carrier image first, derives the
 * palette from it and only then loads the catalogue with the finished header. setup_icon reads
 * that palette and header, so it has to run afterwards. release_images walks the same catalogue,
 * so an image added there is both loaded and released.
 */
#include "shell/images.h"

#include <array>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/frame.h"
#include "shell/game.h"

namespace {

void set_template(B_HEADER* bheader) {
    BITMAPINFOHEADER& h = bheader->InfoHeader;
    h = {};
    // A BITMAPINFOHEADER is 40 bytes long, and 8 bits per pixel make each pixel an index into the
    // colour table.
    h.biSize = 40;
    h.biPlanes = 1;
    h.biBitCount = 8;
}

bool is_static_index(int i) {
    return i < 10 || i >= 246;
}

// Static colours from the display's table; game colours from the carrier with red raised
// by one (255 becomes 0).
void build_palette(Game& g) {
    g.lpalette.Version = 0x300;
    g.lpalette.NumberOfEntries = 256;
    for (int i = 0; i < 256; ++i) {
        PALETTEENTRY& pe = g.lpalette.aEntries[i];
        RGBQUAD& ct = g.bheader.ColorTable[i];
        if (is_static_index(i)) {
            const uint8_t* c = static_colours[static_colour_slot(i)];
            pe = {c[0], c[1], c[2], 0};
            // RGBQUAD stores blue first, so the red, green, blue triple is turned round. The
            // carrier's own table then agrees with the palette at the static indices.
            g.dumy.ct[i] = {c[2], c[1], c[0], 0};
        } else {
            const RGBQUAD& carrier = g.dumy.ct[i];
            pe = {static_cast<uint8_t>(carrier.rgbRed + 1), carrier.rgbGreen, carrier.rgbBlue,
                  PC_NOCOLLAPSE};
            g.dumy.ct[i].rgbReserved = 0;
        }
        // Copied from pe, so the shared header gets the raised red while the carrier keeps its
        // own: a carrier red of 99 becomes 100 here.
        ct = {pe.peBlue, pe.peGreen, pe.peRed, 0};
        g.palette_rgb[i] = {pe.peRed, pe.peGreen, pe.peBlue};
    }
    g.hpal = true;
}

// The image catalogue: each stored image and the record it is loaded into, in the order of
// loading. The palette carrier "dumy" is loaded before them and the frame buffer made after.
struct CatalogueEntry {
    const char* name;
    WGBITMAP* record;
};

constexpr int CATALOGUE_IMAGES = 12;

std::array<CatalogueEntry, CATALOGUE_IMAGES> catalogue(WorkRecords& r) {
    return {{
        {"map_tx", &r.ring.tx_bmp},
        {"number32", &r.m_timer.num_chr32},
        {"number16_1", &r.m_timer.num_chr16_1},
        {"number16_2", &r.m_timer.num_chr16_2},
        {"besttime", &r.m_timer.best},
        {"powerb", &r.player.powb},
        {"title_key", &r.title.key},
        {"title_m", &r.title.title},
        {"title_m2", &r.title.title2},
        {"open", &r.title.open_chr},
        {"back_face", &r.player.backface},
        {"message", &r.mes.mes_chr},
    }};
}

void release(WGBITMAP* wg) {
    wg->hbtm.reset();
}

}  // namespace

void setup_images_and_palette(Game& g) {
    WorkRecords& r = *g.records;
    ClearSP();
    set_template(&g.bheader);
    // The template's height is 0 here, so every bitmap made from it is bottom-up.
    LoadWinGBitmap("dumy", &g.bheader, &g.dumy);
    build_palette(g);
    for (const CatalogueEntry& e : catalogue(r)) {
        LoadWinGBitmap(e.name, &g.bheader, e.record);
    }
    CreateWinGBitmap(&g.bheader, &g.wgbtmsi, FRAME_W, FRAME_H);
}

void setup_icon(Game& g) {
    WGBITMAP icon = {};
    if (LoadWinGBitmap("icon", &g.bheader, &icon) == nullptr) {
        return;
    }
    const int32_t w = icon.InfoHeader.biWidth;
    const int32_t h = picture_height(&icon);
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = pixel_address(&icon, 0, y).p;
        for (int32_t x = 0; x < w; ++x) {
            const platform::Rgb c = g.palette_rgb[row[x]];
            uint8_t* px = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            px[0] = c.r;
            px[1] = c.g;
            px[2] = c.b;
            // The test is on the index, not on the colour: black at another index stays opaque.
            px[3] = row[x] == 0 ? 0 : 255;
        }
    }
    g.plat->set_icon(w, h, rgba.data());
}

void release_images(Game& g) {
    // Works through g.records, so it must run before the records are freed.
    for (const CatalogueEntry& e : catalogue(*g.records)) {
        release(e.record);
    }
    release(&g.dumy);
    release(&g.wgbtmsi);
    g.hpal = false;
}
