// The headless backend's captures as files: frames as 8-bit indexed PNG, audio as WAV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// An 8-bit indexed PNG of width x height palette indices (row_step bytes from one row to
// the next, negative for bottom-up memory) with a 256-colour palette, deflate-stored.
std::vector<uint8_t> indexed_png(const uint8_t* top_left, int32_t row_step, int32_t width,
                                 int32_t height, const Rgb* palette);

// 8-bit unsigned mono PCM at rate as a WAV file.
std::vector<uint8_t> wav_u8_mono(const std::vector<uint8_t>& samples, uint32_t rate);

// Writes bytes to path; false when the file cannot be written.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace platform
