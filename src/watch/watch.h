// What the tools see of a running game: the trace line of a frame, and a hash of the game's
// state that follows those lines frame by frame.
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

// The state hash after one more frame: h taken on through what the frame's trace line
// shows (the mode and step that ran, every field at full precision, the frame's events).
// Started from HASH_START and taken through every frame, it follows the whole run.
uint64_t hash_frame(uint64_t h, const Game& g, int32_t mode, int32_t s_mode, const TraceLog& log);
