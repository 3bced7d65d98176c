/*
 * Builds 8-bit palettised picture records, either from the .bmp images linked into the program or
 * blank. A load by name finds the image's bytes, checks header and length, and only then allocates
 * pixels and fills the record. The caller's B_HEADER is a template that is both read and changed:
 * its height's sign picks the row direction, its colours supply the palette, and it ends up
 * holding the new picture's size.
 */
#include "graphics/bitmap.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/le_bytes.h"
#include "graphics/embedded_assets.h"
#include "platform/log.h"

namespace {

// The stored images are .bmp files: a 14-byte file header starting "BM", then the packed DIB.
constexpr size_t FILE_HEADER_BYTES = 14;
constexpr uint32_t INFO_HEADER_BYTES = 40;
constexpr size_t COLOUR_TABLE_OFFSET = 40;
constexpr int32_t MAX_SIDE = 4096;

// The game colours: the entries a loaded record takes from its own image.
constexpr int FIRST_GAME_COLOUR = 10;
constexpr int LAST_GAME_COLOUR = 245;

bool same_name(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    // The loop stops at the end of the shorter name, so "car" against "cart" compares the
    // terminator with 't' and fails.
    return *a == *b;
}

// DIB rows are padded to a multiple of four bytes: a width of 5 gives 8, a width of 8 stays 8.
int32_t row_stride(int32_t wide) {
    return (wide + 3) & ~3;
}

// Everything the loader relies on: an uncompressed 8-bit picture with a full colour table
// and all its rows present.
bool is_loadable(const uint8_t* data, size_t size) {
    if (data == nullptr || size < DIB_PIXELS_OFFSET) {
        return false;
    }
    const int32_t w = read_le32(data + 4);
    const int32_t h = read_le32(data + 8);
    const uint32_t colours = read_le32u(data + 32);
    if (read_le32u(data) != INFO_HEADER_BYTES || read_le16(data + 12) != 1 ||
        read_le16(data + 14) != 8 || read_le32u(data + 16) != 0) {
        return false;
    }
    // A negative height would mean rows stored top row first; it is refused because copy_pixels
    // relies on bottom-up storage. A colour count of 0 stands for the full 256 at this depth.
    if (w <= 0 || w > MAX_SIDE || h <= 0 || h > MAX_SIDE || (colours != 0 && colours != 256)) {
        return false;
    }
    const size_t pixel_bytes = static_cast<size_t>(row_stride(w)) * static_cast<size_t>(h);
    // size is known to reach the pixels here, so the unsigned subtraction cannot wrap. Extra bytes
    // after the last row are accepted.
    return size - DIB_PIXELS_OFFSET >= pixel_bytes;
}

// The template's sign, not the image's, decides the direction of the new picture; the
// template then carries its size.
int32_t set_template_size(B_HEADER* bh, int32_t wide, int32_t hight) {
    const int32_t bdir = bh->InfoHeader.biHeight < 0 ? -1 : 1;
    bh->InfoHeader.biHeight = bdir * hight;
    bh->InfoHeader.biWidth = wide;
    return bdir;
}

// Stored rows are bottom row first; a top-down picture takes them in reverse.
void copy_pixels(uint8_t* psb, const uint8_t* stored, int32_t bwide, int32_t h, int32_t bdir) {
    const size_t row = static_cast<size_t>(bwide);
    if (bdir < 0) {
        for (int32_t y = 0; y < h; ++y) {
            // With h = 3, row 0 takes stored row 2, row 1 takes row 1 and row 2 takes row 0.
            std::memcpy(psb + row * y, stored + row * (h - 1 - y), row);
        }
    } else {
        std::memcpy(psb, stored, row * h);
    }
}

void copy_game_colours(WGBITMAP* pwgbtm, const uint8_t* data) {
    for (int i = FIRST_GAME_COLOUR; i <= LAST_GAME_COLOUR; ++i) {
        // Four bytes per entry: entry 10 starts at byte 80, entry 245 at byte 1020. Entries 0 to 9
        // and 246 to 255 keep the template's colours.
        const uint8_t* q = data + COLOUR_TABLE_OFFSET + 4 * static_cast<size_t>(i);
        pwgbtm->ct[i] = {q[0], q[1], q[2], q[3]};
    }
}

}  // namespace

const uint8_t static_colours[20][3] = {
    {0, 0, 0},       {191, 0, 0},     {0, 191, 0},     {191, 191, 0},   {0, 0, 191},
    {191, 0, 191},   {0, 191, 191},   {192, 192, 192}, {192, 220, 192}, {164, 200, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

int static_colour_slot(int i) {
    if (i >= 0 && i <= 9) {
        return i;
    }
    if (i >= 246 && i <= 255) {
        // 246 becomes slot 10 and 255 becomes slot 19.
        return i - 236;
    }
    return -1;
}

// The game owns the whole palette of its frame; there is no shared system palette to reset.
void ClearSP() {}

bool find_stored_image(const char* rsname, const uint8_t** data, size_t* size) {
    for (int i = 0; i < hg_embedded_asset_count; ++i) {
        const EmbeddedAsset& a = hg_embedded_assets[i];
        if (!same_name(rsname, a.name)) {
            continue;
        }
        const size_t bytes = static_cast<size_t>(a.end - a.begin);
        if (bytes <= FILE_HEADER_BYTES || a.begin[0] != 'B' || a.begin[1] != 'M') {
            // The first entry with a matching name decides: if its header is bad, no later entry
            // is tried and the outputs stay unset.
            return false;
        }
        *data = a.begin + FILE_HEADER_BYTES;
        *size = bytes - FILE_HEADER_BYTES;
        return true;
    }
    return false;
}

void copybtmheader(WGBITMAP* dh, const B_HEADER* sh) {
    dh->InfoHeader = sh->InfoHeader;
    std::memcpy(dh->ct, sh->ColorTable, sizeof dh->ct);
}

void copybtmheader(B_HEADER* dh, const B_HEADER* sh) {
    dh->InfoHeader = sh->InfoHeader;
    std::memcpy(dh->ColorTable, sh->ColorTable, sizeof dh->ColorTable);
}

uint8_t* LoadWinGBitmapFromMemory(const uint8_t* data, size_t size, B_HEADER* bh,
                                  WGBITMAP* pwgbtm) {
    if (!is_loadable(data, size)) {
        return nullptr;
    }
    const int32_t w = read_le32(data + 4);
    const int32_t h = read_le32(data + 8);
    const int32_t bdir = set_template_size(bh, w, h);
    const int32_t bwide = row_stride(w);
    // Left uninitialised: copy_pixels writes every byte.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[static_cast<size_t>(bwide) * h]);
    copy_pixels(pixels.get(), data + DIB_PIXELS_OFFSET, bwide, h, bdir);
    copybtmheader(pwgbtm, bh);
    // Must follow copybtmheader, which overwrites the whole colour table with the template's.
    copy_game_colours(pwgbtm, data);
    pwgbtm->hbtm = std::move(pixels);
    // Read from hbtm, since pixels is empty after the move. The record keeps ownership of the
    // memory returned.
    pwgbtm->psb = pwgbtm->hbtm.get();
    pwgbtm->bwide = bwide;
    pwgbtm->bdir = bdir;
    return pwgbtm->psb;
}

uint8_t* LoadWinGBitmap(const char* rsname, B_HEADER* bh, WGBITMAP* pwgbtm) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!find_stored_image(rsname, &data, &size)) {
        platform::log_printf("image %s: not stored with the program, not loaded", rsname);
        return nullptr;
    }
    uint8_t* pixels = LoadWinGBitmapFromMemory(data, size, bh, pwgbtm);
    if (pixels == nullptr) {
        platform::log_printf("image %s: not an uncompressed 8-bit bitmap, not loaded", rsname);
    }
    return pixels;
}

uint8_t* CreateWinGBitmap(B_HEADER* bh, WGBITMAP* pwgbtm, int32_t wide, int32_t hight) {
    if (wide <= 0 || wide > MAX_SIDE || hight <= 0 || hight > MAX_SIDE) {
        return nullptr;
    }
    // Comes after the size test, so a refused size leaves the template alone too. With a template
    // height of -1, a 5 x 3 request gives biHeight -3 and 3 rows of 8 bytes.
    const int32_t bdir = set_template_size(bh, wide, hight);
    const int32_t bwide = row_stride(wide);
    // No image colours follow here: a blank picture keeps the template's whole palette.
    copybtmheader(pwgbtm, bh);
    // make_unique value-initialises: every pixel index 0.
    pwgbtm->hbtm = std::make_unique<uint8_t[]>(static_cast<size_t>(bwide) * hight);
    pwgbtm->psb = pwgbtm->hbtm.get();
    pwgbtm->bwide = bwide;
    pwgbtm->bdir = bdir;
    return pwgbtm->psb;
}
