// What the tools see of a running game: the trace line of a frame, the laps it completes,
// and the hash the tools take of what they see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/trace.h"

struct Game;

// One trace line: the frame, the records' fields, then the frame's events, and a line break.
std::string trace_line(const Game& g, int64_t frame, int64_t tick, int32_t mode, int32_t s_mode,
                       const TraceLog& log);

// Sees the laps a run completes: a lap ends where the clock stops with the lap's time.
class LapWatch {
  public:
    // After each frame: the time of the lap this frame completed, or 0.
    int32_t frame(const Game& g);

  private:
    int32_t last_cont_f_ = 0;
};

// FNV-1a, 64 bits.
constexpr uint64_t HASH_START = 0xcbf29ce484222325u;
uint64_t hash_bytes(uint64_t h, const void* bytes, size_t n);
