// The headless backend's captures as files: frames as 8-bit indexed PNG (platform/png.h),
// audio as WAV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/png/png.h"

namespace platform {

// 8-bit unsigned mono PCM at rate as a WAV file.
std::vector<uint8_t> wav_u8_mono(const std::vector<uint8_t>& samples, uint32_t rate);

}  // namespace platform
