/*
 * Builds one line of name=value fields in a fixed order: the counters and modes, the record fields
 * when the game has records, then the music and the frame's events. It only reads the game and the
 * log, so clearing the log between frames is up to the caller.
 */
#include "trace_line.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Text past 63 characters is cut, so long groups of fields are spread over several calls.
void append(std::string* line, const char* format, auto... values) {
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
    if (const WorkRecords* r = g.records.get()) {
        append(&line, " map_p=%d map_cont=%d", r->mapwork.map_p, r->mapwork.map_cont);
        append(&line, " s_v=%.6g s_r=%.6g", r->player.s_v, r->player.s_r);
        append(&line, " dis_y=%.6g roll_x=%.6g", r->player.dis.y, r->player.roll.x);
        append(&line, " backfacey=%.6g", r->player.backfacey);
        append(&line, " lap_cont=%d lap=%d", r->m_timer.lap_cont, r->m_timer.lap);
        append(&line, " lap_best=%d cont_f=%d", r->m_timer.lap_best, r->m_timer.cont_f);
        append(&line, " t_fact=%.6g", r->m_timer.t_fact);
        append(&line, " f_ready=%d f_retry=%d", r->mes.f_ready, r->mes.f_retry);
        append(&line, " f_record=%d f_play=%d", r->mes.f_record, r->mes.f_play);
        append(&line, " f_coas=%d", r->mes.f_coas);
    }
    append(&line, " f_snd=%d d_mode=%d", g.f_snd, g.d_mode);
    // Tested a second time because the two fields of the game itself, printed with or without
    // records, sit between the record groups.
    if (const WorkRecords* r = g.records.get()) {
        append(&line, " open_cont=%d kaku=%.6g", r->title.open_cont, r->title.kaku);
        append(&line, " d_cont=%d key_wide=%d", r->title.d_cont, r->title.key_wide);
        append(&line, " blk_cont=%d", r->sound.blk_cont);
    }
    append(&line, " music=%d", log.music);
    // Added directly, so the buffer's limit doesn't apply to the events.
    line += log.events;
    line += '\n';
    return line;
}
