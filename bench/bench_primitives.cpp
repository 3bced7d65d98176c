// The drawing primitives on the figures a frame is made of, reported per pixel written
// ("ns_per_px"; pixels counted once each, as they end up on the frame).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>

#include <benchmark/benchmark.h>

#include "graphics/bitmap.h"
#include "graphics/blit.h"
#include "graphics/texmap.h"

namespace {

// Returns an 8-bit, one-plane picture by value, its pixels reached through psb. pixels_covered
// depends on a new picture holding index 0 throughout.
WGBITMAP make_picture(int32_t wide, int32_t hight) {
    B_HEADER bh{};
    bh.InfoHeader.biSize = 40;
    bh.InfoHeader.biPlanes = 1;
    bh.InfoHeader.biBitCount = 8;
    WGBITMAP wg{};
    CreateWinGBitmap(&bh, &wg, wide, hight);
    return wg;
}

// A texture without index 0, so every pixel of a keyed fill is written.
WGBITMAP make_texture(int32_t wide, int32_t hight) {
    WGBITMAP wg = make_picture(wide, hight);
    std::mt19937 rng(8);
    std::uniform_int_distribution<int> index(1, 255);
    // The fill runs over bwide bytes a row, so any row padding gets indices too. The fixed seed
    // gives the same texels on each run.
    std::generate(wg.psb, wg.psb + static_cast<size_t>(wg.bwide) * hight,
                  [&] { return static_cast<uint8_t>(index(rng)); });
    return wg;
}

// Counts whole rows of bwide bytes and needs a positive biHeight: a negative one would turn into a
// huge size_t.
size_t frame_bytes(const WGBITMAP& wg) {
    return static_cast<size_t>(wg.bwide) * wg.InfoHeader.biHeight;
}

// How many frame pixels one drawing covers.
int64_t pixels_covered(const std::function<void(WGBITMAP*)>& draw) {
    // A pixel counts when it is no longer 0, so overdraw counts once and a drawn 0 would be
    // missed. Drawings passed here must therefore write non-zero indices.
    WGBITMAP frame = make_picture(520, 440);
    draw(&frame);
    return std::count_if(frame.psb, frame.psb + frame_bytes(frame),
                         [](uint8_t v) { return v != 0; });
}

// Draws once untimed on a separate frame to get the pixel count, then times the same drawing over
// and over on one frame.
void run(benchmark::State& state, const std::function<void(WGBITMAP*)>& draw) {
    const int64_t pixels = pixels_covered(draw);
    WGBITMAP frame = make_picture(520, 440);
    for (auto _ : state) {
        draw(&frame);
        benchmark::DoNotOptimize(frame.psb);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["px"] = static_cast<double>(pixels);
    // The rate is pixels times iterations over seconds, and kInvert turns it into seconds per
    // pixel: 40,000 pixels in 20 us give 5e-10, that is 0.5 ns.
    state.counters["ns_per_px"] = benchmark::Counter(
        static_cast<double>(pixels),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

using QuadFill = int (*)(WGBITMAP*, int, int, int, int, int, int, int, int, const WGBITMAP*, int,
                         int, int, int);

// Two opposite edges, m and s, each from its point 1 to its point 2. In SQUARE they are the sides
// x = 160 and x = 360.
struct Quad {
    int pmx1, pmy1, pmx2, pmy2, psx1, psy1, psx2, psy2;
};

// A 200 x 200 square, and a side wall of the tunnel in perspective: near edge 40 high,
// far edge 13 high, 60 across.
constexpr Quad SQUARE = {160, 120, 160, 320, 360, 120, 360, 320};
// By its geometry about (40 + 13) / 2 * 60 = 1590 pixels against the square's 40,000, so set-up
// per line weighs more in ns_per_px.
constexpr Quad WALL = {200, 200, 200, 240, 260, 215, 260, 228};

// Maps the 100 x 100 texels at (100, 100) of the atlas, which SQUARE enlarges twofold and WALL
// squeezes into 60 columns.
void quad(benchmark::State& state, QuadFill fill, const Quad& q) {
    const WGBITMAP atlas = make_texture(700, 500);
    run(state, [&](WGBITMAP* frame) {
        fill(frame, q.pmx1, q.pmy1, q.pmx2, q.pmy2, q.psx1, q.psy1, q.psx2, q.psy2, &atlas, 100,
             100, 100, 100);
    });
}

void BM_Q_TexMap_h_Square(benchmark::State& state) {
    quad(state, Q_TexMap_h, SQUARE);
}
// The keyed fill. With no index 0 in the atlas its key test never skips a texel, so the gap to
// Q_TexMap_h is the price of keying.
void BM_Q_TexMap_Square(benchmark::State& state) {
    quad(state, Q_TexMap, SQUARE);
}
void BM_Q_TexMap_h_Wall(benchmark::State& state) {
    quad(state, Q_TexMap_h, WALL);
}
void BM_Q_TexMap_Wall(benchmark::State& state) {
    quad(state, Q_TexMap, WALL);
}

// The three corners span 420 - 100 = 320 by 320 - 120 = 200 pixels, the texture's own size, so the
// mapping is 1:1.
void BM_P_TexMap_FullSize(benchmark::State& state) {
    const WGBITMAP key = make_texture(320, 200);
    run(state, [&](WGBITMAP* frame) {
        P_TexMap(frame, 100, 120, 420, 120, 100, 320, &key, 0, 0, 320, 200);
    });
}

// Source rows 37 to 276 stay inside the 480 of the backdrop.
void BM_CopyBuffer_Window(benchmark::State& state) {
    const WGBITMAP backface = make_texture(320, 480);
    run(state, [&](WGBITMAP* frame) { CopyBuffer(frame, 100, 100, &backface, 0, 37, 320, 240); });
}

// Stores 1 because pixels_covered would count a fill of 0 as nothing drawn.
void BM_PutByte_Window(benchmark::State& state) {
    run(state, [](WGBITMAP* frame) { PutByte(frame, 100, 100, 320, 240, 1); });
}

}  // namespace

BENCHMARK(BM_Q_TexMap_h_Square);
BENCHMARK(BM_Q_TexMap_Square);
BENCHMARK(BM_Q_TexMap_h_Wall);
BENCHMARK(BM_Q_TexMap_Wall);
BENCHMARK(BM_P_TexMap_FullSize);
BENCHMARK(BM_CopyBuffer_Window);
BENCHMARK(BM_PutByte_Window);

BENCHMARK_MAIN();
