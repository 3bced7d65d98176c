// The atlas cells sorted by what they hold of the key, and the tunnel drawn with them: it
// leaves out the keyed quads that would draw nothing and fills the keyed quads without a
// key texel opaque, and the picture must come out as without them.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/bitmap.h"
#include "world/tunnel.h"
#include "world_support.h"

namespace {

using world_test::make_picture;
using world_test::pixel;

// A 700 x 500 atlas, every texel `fill`.
void make_atlas(WGBITMAP* wg, uint8_t fill) {
    make_picture(wg, 700, 500, fill);
}

void set_texel(WGBITMAP* wg, int x, int y, uint8_t v) {
    *pixel_address(wg, x, y).p = v;
}

TEST(AtlasCells, ACellCountsItsRowsItsColumnsAndTheFirstColumnOfTheNext) {
    auto rwp = world_test::built_ringwall();
    make_atlas(&rwp->tx_bmp, 0);
    // Row of cells 0: cell 0 is clear but for the first column of cell 1, which is solid.
    for (int y = 0; y < 10; ++y) {
        for (int x = 25; x < 50; ++x) {
            set_texel(&rwp->tx_bmp, x, y, 9);
        }
    }
    // Row of cells 1: cell 2 holds one key texel at its last row.
    for (int y = 10; y < 20; ++y) {
        for (int x = 50; x < 76; ++x) {
            set_texel(&rwp->tx_bmp, x, y, 9);
        }
    }
    set_texel(&rwp->tx_bmp, 60, 19, 0);
    // Row of cells 2: the last cell is solid up to the atlas's right edge, its last column
    // standing in for the one past it; its first column is the next column of cell 26.
    for (int y = 20; y < 30; ++y) {
        for (int x = 675; x < 700; ++x) {
            set_texel(&rwp->tx_bmp, x, y, 9);
        }
    }
    sort_atlas_cells(rwp.get());
    struct Case {
        int row, column;
        uint8_t kind;
    };
    const Case cases[] = {
        {0, 0, 0},          {0, 1, 0},  // its next column is clear
        {0, 2, CELL_CLEAR}, {1, 1, 0},  {1, 2, 0},           {1, 3, 0},
        {1, 4, CELL_CLEAR}, {2, 26, 0}, {2, 27, CELL_SOLID}, {49, 27, CELL_CLEAR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rwp->tx_cells[c.row][c.column], c.kind) << c.row << ", " << c.column;
    }
}

TEST(AtlasCells, AnAtlasOfAnotherSizeOrNoneLeavesEveryCellUnsorted) {
    auto rwp = world_test::built_ringwall();
    std::memset(rwp->tx_cells, CELL_SOLID, sizeof rwp->tx_cells);
    sort_atlas_cells(rwp.get());
    EXPECT_EQ(rwp->tx_cells[0][0], 0);
    make_picture(&rwp->tx_bmp, 701, 500, 5);
    sort_atlas_cells(rwp.get());
    EXPECT_EQ(rwp->tx_cells[10][10], 0);
}

// The view of the tunnel over a backdrop of index 77, which no see-through texel hides.
std::vector<uint8_t> view(const RINGWALLWORK* rwp, const PLAYERWORK& pw) {
    WGBITMAP frame = {};
    make_picture(&frame, 520, 440, 77);
    print_tunnel(&frame, rwp, &pw);
    std::vector<uint8_t> v;
    for (int y = 100; y < 340; ++y) {
        for (int x = 100; x < 420; ++x) {
            v.push_back(pixel(&frame, x, y));
        }
    }
    return v;
}

TEST(AtlasCells, TheTunnelDrawsTheSamePictureWithTheCellsSorted) {
    auto rwp = world_test::built_ringwall();
    B_HEADER bheader = {};
    bheader.InfoHeader.biSize = 40;
    bheader.InfoHeader.biPlanes = 1;
    bheader.InfoHeader.biBitCount = 8;
    ASSERT_NE(LoadWinGBitmap("map_tx", &bheader, &rwp->tx_bmp), nullptr);
    sort_atlas_cells(rwp.get());
    int clear = 0;
    int solid = 0;
    for (const auto& row : rwp->tx_cells) {
        for (uint8_t k : row) {
            clear += k == CELL_CLEAR ? 1 : 0;
            solid += k == CELL_SOLID ? 1 : 0;
        }
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(solid, 0);
    uint8_t sorted[ATLAS_CELL_ROWS][ATLAS_CELL_COLUMNS];
    std::memcpy(sorted, rwp->tx_cells, sizeof sorted);

    const P3D cameras[][2] = {
        {{0, 0, 0}, {0, 0, 0}}, {{30, -45, 3}, {12, -7, 25}}, {{-60, 40, -8}, {-30, 20, 170}}};
    RINGWALLMAPWORK mw = {};
    prepare_run(rwp.get(), &mw, mapdata);
    // Every course row passes the camera: the demo moves two rings a frame.
    for (int frame = 0; frame <= 2100; ++frame) {
        demo_scroll(rwp.get(), &mw, mapdata);
        if (frame % 25 != 0) {
            continue;
        }
        set_tunnel(rwp.get());
        for (const auto& c : cameras) {
            PLAYERWORK pw = {};
            pw.dis = c[0];
            pw.roll = c[1];
            std::memset(rwp->tx_cells, 0, sizeof rwp->tx_cells);
            const std::vector<uint8_t> plain = view(rwp.get(), pw);
            std::memcpy(rwp->tx_cells, sorted, sizeof sorted);
            ASSERT_EQ(view(rwp.get(), pw), plain) << "demo frame " << frame;
        }
    }
}

}  // namespace
