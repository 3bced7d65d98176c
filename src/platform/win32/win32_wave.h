// The wave output on waveOut: the default device opened for 8-bit unsigned mono at 11,025 Hz,
// two headers of 2,048 bytes prepared once and queued in the order written, each done when
// the device's WOM_DONE for it has come.
#pragma once

#include <memory>

#include "platform/platform.h"

std::unique_ptr<platform::WaveOut> make_win32_wave_out();
