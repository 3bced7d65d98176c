// Placing the ring slots and drawing the tunnel at a few course positions.
#include <memory>

#include <benchmark/benchmark.h>

#include "graphics/bitmap.h"
#include "race/player.h"
#include "world/course.h"
#include "world/ringwall.h"
#include "world/tunnel.h"

namespace {

// The tunnel as the demo leaves it after `demo_frames` frames, with the atlas loaded.
struct Scene {
    std::unique_ptr<RINGWALLWORK> rwp = std::make_unique<RINGWALLWORK>();
    RINGWALLMAPWORK mw = {};
    WGBITMAP frame = {};
    PLAYERWORK pw = {};

    explicit Scene(int demo_frames) {
        B_HEADER bheader = {};
        bheader.InfoHeader.biSize = 40;
        bheader.InfoHeader.biPlanes = 1;
        bheader.InfoHeader.biBitCount = 8;
        LoadWinGBitmap("map_tx", &bheader, &rwp->tx_bmp);
        CreateWinGBitmap(&bheader, &frame, 520, 440);
        set_v_bmp(rwp.get());
        for (int32_t k = 0; k < RING_SHAPES; ++k) {
            set_ringwall(rwp.get(), ringwallpara, k);
        }
        sort_atlas_cells(rwp.get());
        prepare_run(rwp.get(), &mw, mapdata);
        for (int f = 0; f < demo_frames; ++f) {
            demo_scroll(rwp.get(), &mw, mapdata);
        }
        set_tunnel(rwp.get());
    }
};

// Demo frames: row m reaches the craft after 5 m + 60 frames.
constexpr int STRAIGHT = 210;  // row 30
constexpr int CLIMB = 1285;    // row 245, climbing ahead
constexpr int WINDOWS = 2040;  // row 396: open windows and picture tiles

void BM_set_tunnel(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        set_tunnel(scene.rwp.get());
        benchmark::DoNotOptimize(ring_slot(scene.rwp.get(), 139)->dir);
    }
}

void BM_print_tunnel(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        print_tunnel(&scene.frame, scene.rwp.get(), &scene.pw);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_set_tunnel)->Arg(STRAIGHT)->Arg(CLIMB)->Arg(WINDOWS)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_print_tunnel)->Arg(STRAIGHT)->Arg(CLIMB)->Arg(WINDOWS)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
