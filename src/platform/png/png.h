// PNG files of pictures, the one writer of the game, its tools and its tests: the rows
// unfiltered, compressed with zlib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace platform {

// How hard the pixels are compressed: a screenshot is written once and kept (Small), a run's
// frames by the thousand (Fast: a fifth of the time, a quarter more bytes).
enum class PngPacking : uint8_t { Small, Fast };

// An 8-bit indexed PNG of width x height palette indices (row_step bytes from one row to
// the next, negative for bottom-up memory) with a 256-colour palette.
std::vector<uint8_t> indexed_png(const uint8_t* top_left, int32_t row_step, int32_t width,
                                 int32_t height, const Rgb* palette,
                                 PngPacking packing = PngPacking::Small);

// The same picture in true colour: each index turned into its palette colour.
std::vector<uint8_t> rgb_png(const uint8_t* top_left, int32_t row_step, int32_t width,
                             int32_t height, const Rgb* palette,
                             PngPacking packing = PngPacking::Small);

}  // namespace platform
