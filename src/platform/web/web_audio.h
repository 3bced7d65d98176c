// The wave output through Web Audio: the page plays each 2,048-sample block at 11,025 Hz
// right after the one queued before it, and tells when a slot's block has been played.
// Until the first key press (before which browsers play no sound) the blocks pass in
// silence, in time, so that the music keeps its clock.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

class WebWaveOut final : public WaveOut {
  public:
    bool open_device() override;
    void write(int slot, const uint8_t* samples) override;
    bool done(int slot) override;
    void reset() override;
    void close_device() override;
};

}  // namespace platform
