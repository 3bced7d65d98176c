// The tunnel as the demo shows it, compared byte for byte with committed pictures.
//
// The pictures depend on the images in assets/. After changing the atlas "map_tx", the
// backdrop "back_face", the ring geometry or the fills, regenerate them with
//
//     HG_UPDATE_GOLDEN=1 ctest --preset debug -R golden
//
// which writes tests/world/golden/<name>.raw (the 320 x 240 visible window, palette
// indices, top row first) and a viewable <name>.png beside it; look at the PNGs before
// committing them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/bitmap.h"
#include "graphics/blit.h"
#include "platform/png/png.h"
#include "race/player.h"
#include "world/course.h"
#include "world/tunnel.h"
#include "world_support.h"

namespace {

constexpr int VIEW_W = 320;
constexpr int VIEW_H = 240;

std::string golden_path(const std::string& name, const char* ext) {
    return std::string(HG_SOURCE_DIR) + "/tests/world/golden/" + name + ext;
}

bool updating() {
    const char* u = std::getenv("HG_UPDATE_GOLDEN");
    return u != nullptr && std::strcmp(u, "1") == 0;
}

void write_png(const std::string& path, const std::vector<uint8_t>& pixels,
               const platform::Rgb (&rgb)[256]) {
    const std::vector<uint8_t> png =
        platform::indexed_png(pixels.data(), VIEW_W, VIEW_W, VIEW_H, rgb);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<long>(png.size()));
}

// ---- the scene

struct Position {
    const char* name;
    int demo_frames;  // two rings per frame; row m reaches the craft after 5 m + 60 frames
};

void PrintTo(const Position& p, std::ostream* os) {
    *os << p.name;
}

class TunnelGolden : public ::testing::TestWithParam<Position> {
  protected:
    void SetUp() override {
        B_HEADER bheader = {};
        bheader.InfoHeader.biSize = 40;
        bheader.InfoHeader.biPlanes = 1;
        bheader.InfoHeader.biBitCount = 8;
        // Height 0 in the template: every picture bottom-up, as in the game.
        ASSERT_NE(LoadWinGBitmap("map_tx", &bheader, &rwp->tx_bmp), nullptr);
        ASSERT_NE(LoadWinGBitmap("back_face", &bheader, &backface), nullptr);
        ASSERT_NE(CreateWinGBitmap(&bheader, &frame, 520, 440), nullptr);
        ASSERT_EQ(rwp->tx_bmp.bdir, 1);
    }

    std::vector<uint8_t> render(int demo_frames) {
        RINGWALLMAPWORK mw = {};
        prepare_run(rwp.get(), &mw, mapdata);
        for (int f = 0; f < demo_frames; ++f) {
            demo_scroll(rwp.get(), &mw, mapdata);
        }
        set_tunnel(rwp.get());
        CopyBuffer(&frame, 100, 100, &backface, 0, 0, VIEW_W, VIEW_H);
        PLAYERWORK pw = {};  // the craft as a run starts: centre of slot 20, level
        print_tunnel(&frame, rwp.get(), &pw);
        std::vector<uint8_t> view(static_cast<size_t>(VIEW_W) * VIEW_H);
        for (int y = 0; y < VIEW_H; ++y) {
            std::memcpy(&view[static_cast<size_t>(y) * VIEW_W],
                        pixel_address(&frame, 100, 100 + y).p, VIEW_W);
        }
        return view;
    }

    // The colours a player sees: the display's static colours and the atlas's own.
    void palette(platform::Rgb (&rgb)[256]) const {
        for (int i = 0; i < 256; ++i) {
            const int s = static_colour_slot(i);
            if (s >= 0) {
                rgb[i] = {static_colours[s][0], static_colours[s][1], static_colours[s][2]};
            } else {
                const RGBQUAD& q = rwp->tx_bmp.ct[i];
                rgb[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue};
            }
        }
    }

    std::unique_ptr<RINGWALLWORK> rwp = world_test::built_ringwall();
    WGBITMAP backface = {};
    WGBITMAP frame = {};
};

TEST_P(TunnelGolden, MatchesTheCommittedPicture) {
    const Position& pos = GetParam();
    const std::vector<uint8_t> view = render(pos.demo_frames);
    const std::string raw_path = golden_path(pos.name, ".raw");
    if (updating()) {
        std::ofstream(raw_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(view.data()), static_cast<long>(view.size()));
        platform::Rgb rgb[256];
        palette(rgb);
        write_png(golden_path(pos.name, ".png"), view, rgb);
        GTEST_SKIP() << "wrote " << raw_path;
    }
    std::ifstream in(raw_path, std::ios::binary);
    ASSERT_TRUE(in) << raw_path << " is missing: run with HG_UPDATE_GOLDEN=1";
    const std::vector<uint8_t> want{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(want.size(), view.size()) << raw_path;
    int differing = 0;
    int first = -1;
    for (size_t i = 0; i < view.size(); ++i) {
        if (view[i] != want[i]) {
            differing += 1;
            if (first < 0) {
                first = static_cast<int>(i);
            }
        }
    }
    EXPECT_EQ(differing, 0) << "first at (" << first % VIEW_W << ", " << first / VIEW_W << ")";
}

// A straight stretch (row 30 at the craft), straight into a climb (row 245), the start
// line ahead (row 6), the goal line ahead (row 387), the open windows and picture tiles of
// rows 396..409 and the return to row 0.
INSTANTIATE_TEST_SUITE_P(golden, TunnelGolden,
                         ::testing::Values(Position{"straight_row30", 210},
                                           Position{"climb_row245", 1285},
                                           Position{"start_row6", 90},
                                           Position{"goal_row387", 1995},
                                           Position{"windows_row396", 2040}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
