// hg-run's trace line of one frame, shared with the page's lock-step mode so that both
// write the same lines.
#pragma once

#include <cstdint>
#include <string>

#include "base/trace.h"
#include "shell/game.h"

// One trace line: the frame, the records' fields, then the frame's events.
std::string trace_line(const Game& g, int64_t frame, int64_t tick, int32_t mode, int32_t s_mode,
                       const TraceLog& log);
