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

// ---- a minimal PNG writer: 8-bit indexed, deflate "stored" blocks (no compression)

uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void put_u32_be(std::vector<uint8_t>* out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) {
        out->push_back(static_cast<uint8_t>(v >> s));
    }
}

void put_chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
    put_u32_be(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out->insert(out->end(), body.begin(), body.end());
    put_u32_be(out, crc32(body.data(), body.size()));
}

std::vector<uint8_t> zlib_stored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos),
                 raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_u32_be(&z, (b << 16) | a);
    return z;
}

void write_png(const std::string& path, const std::vector<uint8_t>& pixels,
               const uint8_t (&rgb)[256][3]) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    put_u32_be(&ihdr, VIEW_W);
    put_u32_be(&ihdr, VIEW_H);
    ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});  // 8-bit palette indices
    put_chunk(&png, "IHDR", ihdr);
    put_chunk(&png, "PLTE", std::vector<uint8_t>(&rgb[0][0], &rgb[0][0] + 768));
    std::vector<uint8_t> raw;
    for (int y = 0; y < VIEW_H; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), pixels.begin() + y * VIEW_W, pixels.begin() + (y + 1) * VIEW_W);
    }
    put_chunk(&png, "IDAT", zlib_stored(raw));
    put_chunk(&png, "IEND", {});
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
    void palette(uint8_t (&rgb)[256][3]) const {
        for (int i = 0; i < 256; ++i) {
            const int s = static_colour_slot(i);
            if (s >= 0) {
                std::memcpy(rgb[i], static_colours[s], 3);
            } else {
                const RGBQUAD& q = rwp->tx_bmp.ct[i];
                rgb[i][0] = q.rgbRed;
                rgb[i][1] = q.rgbGreen;
                rgb[i][2] = q.rgbBlue;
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
        uint8_t rgb[256][3];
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
