/*
 * Turns a running game into text and numbers for the tools. A trace line is built by one walk over
 * the chosen fields, each formatted by its type, and closed with the frame's events. Lap detection
 * keeps the clock flag between calls, so it must see the frames in order; the hash keeps no state
 * and is chained by its caller.
 */
#include "watch/watch.h"

#include <cinttypes>
#include <cstdio>
#include <type_traits>

#include "shell/game.h"

namespace {

// The fields of the records that the trace shows, in its order: each is handed to f as a
// name and an int32_t or a double. The state hash of the recordings has its own list
// (replay/replay_state.h): a field may be added here freely.
template <typename F>
void for_each_field(const Game& g, F&& f) {
    // Without records a line carries only f_snd and d_mode from this list; the test is made twice
    // to keep the field order fixed.
    if (const WorkRecords* r = g.records.get()) {
        f("map_p", r->mapwork.map_p);
        f("map_cont", r->mapwork.map_cont);
        f("s_v", r->player.s_v);
        f("s_r", r->player.s_r);
        f("dis_y", r->player.dis.y);
        f("roll_x", r->player.roll.x);
        f("backfacey", r->player.backfacey);
        f("lap_cont", r->m_timer.lap_cont);
        f("lap", r->m_timer.lap);
        f("lap_best", r->m_timer.lap_best);
        f("cont_f", int32_t{r->m_timer.cont_f});
        f("t_fact", r->m_timer.t_fact);
        f("f_ready", int32_t{r->mes.f_ready});
        f("f_retry", int32_t{r->mes.f_retry});
        f("f_record", int32_t{r->mes.f_record});
        f("f_play", int32_t{r->mes.f_play});
        f("f_coas", int32_t{r->mes.f_coas});
    }
    f("f_snd", int32_t{g.f_snd});
    f("d_mode", g.d_mode);
    if (const WorkRecords* r = g.records.get()) {
        f("open_cont", r->title.open_cont);
        f("kaku", r->title.kaku);
        f("d_cont", r->title.d_cont);
        f("key_wide", r->title.key_wide);
        f("blk_cont", r->sound.blk_cont);
    }
}

void append(std::string* line, const char* format, auto... values) {
    // Each piece is cut to 63 characters, which is why the events bypass this function.
    char buff[64];
    std::snprintf(buff, sizeof buff, format, values...);
    *line += buff;
}

}  // namespace

std::string trace_line(const Game& g, int64_t frame, int64_t tick, int32_t mode, int32_t s_mode,
                       const TraceLog& log) {
    std::string line;
    append(&line, "frame=%" PRId64 " tick=%" PRId64 " mode=%d s_mode=%d", frame, tick, mode,
           s_mode);
    for_each_field(g, [&line](const char* name, auto value) {
        // Decided per field type while compiling; whatever is not a double must fit %d, hence the
        // int32_t{} conversions in the list.
        if constexpr (std::is_same_v<decltype(value), double>) {
            append(&line, " %s=%.6g", name, value);
        } else {
            append(&line, " %s=%d", name, value);
        }
    });
    append(&line, " music=%d", log.music);
    line += log.events;
    line += '\n';
    return line;
}

int32_t LapWatch::frame(const Game& g) {
    if (g.records == nullptr) {
        return 0;
    }
    const TIMERWORK& t = g.records->m_timer;
    // With cont_f going from 1 to 0 and lap = lap_cont = 2040, this frame returns 2040 and the
    // next returns 0.
    const bool ended = last_cont_f_ != 0 && t.cont_f == 0 && t.lap > 0 && t.lap == t.lap_cont;
    last_cont_f_ = t.cont_f;
    return ended ? t.lap : 0;
}

uint64_t hash_bytes(uint64_t h, const void* bytes, size_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i) {
        // The product wraps modulo 2^64; passing a result back in as h continues the hash as if
        // the pieces were joined.
        h = (h ^ p[i]) * 0x100000001b3u;
    }
    return h;
}
