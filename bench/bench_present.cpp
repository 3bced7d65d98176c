// Turning the presented 320 x 240 picture into true-colour pixels through the palette, as
// every presentation does: 1:1 into the 320 x 240 window of display row 0, doubled into the
// 640 x 480 window of row 1. update_lut runs on every presentation too: with the palette
// unchanged (the usual case) it only compares, after a change it rebuilds the table.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/picture/picture.h"

namespace {

constexpr int32_t FRAME_WIDE = 520, FRAME_HIGHT = 440, ORIGIN = 100;
constexpr int32_t PICTURE_WIDE = 320, PICTURE_HIGHT = 240;

// A bottom-up 520 x 440 frame buffer of random indices, like the game's, and a palette.
struct Source {
    std::vector<uint8_t> frame = std::vector<uint8_t>(FRAME_WIDE * FRAME_HIGHT);
    platform::Rgb palette[256] = {};

    Source() {
        std::mt19937 rng(8);
        for (uint8_t& v : frame) {
            v = static_cast<uint8_t>(rng());
        }
        for (int i = 0; i < 256; ++i) {
            palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                          static_cast<uint8_t>(i * 7)};
        }
    }

    // The visible window at (100, 100) of a bottom-up buffer: its top row lies near the end.
    platform::Picture picture(bool doubled, int32_t org_x, int32_t org_y) const {
        const uint8_t* top_left =
            frame.data() + static_cast<size_t>(FRAME_HIGHT - 1 - ORIGIN) * FRAME_WIDE + ORIGIN;
        return {top_left, -FRAME_WIDE, PICTURE_WIDE, PICTURE_HIGHT, org_x, org_y, doubled, palette};
    }
};

void convert(benchmark::State& state, bool doubled, int32_t client_w, int32_t client_h) {
    const Source source;
    platform::PaletteLut lut = {};
    platform::update_lut(&lut, source.palette);
    std::vector<uint32_t> pixels(static_cast<size_t>(client_w) * client_h);
    const platform::ArgbImage image = {pixels.data(), client_w, client_h, client_w};
    const platform::Picture picture = source.picture(doubled, 0, 0);
    for (auto _ : state) {
        platform::update_lut(&lut, picture.palette);
        platform::convert_picture(picture, lut.argb, image);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * client_w * client_h);
}

void BM_convert_row0(benchmark::State& state) {
    convert(state, false, 320, 240);
}

void BM_convert_row1(benchmark::State& state) {
    convert(state, true, 640, 480);
}

// The palette alternates between two sets of colours, so every call rebuilds the table.
void BM_update_lut_changed(benchmark::State& state) {
    Source a;
    Source b;
    b.palette[17].r ^= 1;
    platform::PaletteLut lut = {};
    bool flip = false;
    for (auto _ : state) {
        platform::update_lut(&lut, flip ? b.palette : a.palette);
        flip = !flip;
        benchmark::DoNotOptimize(lut.argb);
    }
}

BENCHMARK(BM_convert_row0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_convert_row1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_update_lut_changed)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
