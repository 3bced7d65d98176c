// The state a recording checks: a hash taken frame after frame through the fields below,
// the mode and step that ran, and the frame's trace events. The fields are frozen with the
// file format: the trace (watch.h) may show more, but a field added to or taken from this
// list changes every hash, and needs a new format version.
#pragma once

#include <cstdint>

#include "base/trace.h"

struct Game;

namespace replay {

// The state hash after one more frame: h taken on through the frame. Started from
// HASH_START (watch.h) and taken through every frame, it follows the whole run.
uint64_t hash_frame(uint64_t h, const Game& g, int32_t mode, int32_t s_mode, const TraceLog& log);

}  // namespace replay
