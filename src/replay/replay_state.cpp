#include "replay/replay_state.h"

#include <cstring>
#include <type_traits>

#include "shell/game.h"
#include "watch/watch.h"

namespace replay {

namespace {

// The fields of format version 2, in their order: each is handed to f as an int32_t or a
// double. These are the fields the trace showed when the format was made.
template <typename F>
void for_each_hashed_field(const Game& g, F&& f) {
    if (const WorkRecords* r = g.records.get()) {
        f(r->mapwork.map_p);
        f(r->mapwork.map_cont);
        f(r->player.s_v);
        f(r->player.s_r);
        f(r->player.dis.y);
        f(r->player.roll.x);
        f(r->player.backfacey);
        f(r->m_timer.lap_cont);
        f(r->m_timer.lap);
        f(r->m_timer.lap_best);
        f(int32_t{r->m_timer.cont_f});
        f(r->m_timer.t_fact);
        f(int32_t{r->mes.f_ready});
        f(int32_t{r->mes.f_retry});
        f(int32_t{r->mes.f_record});
        f(int32_t{r->mes.f_play});
        f(int32_t{r->mes.f_coas});
    }
    f(int32_t{g.f_snd});
    f(g.d_mode);
    if (const WorkRecords* r = g.records.get()) {
        f(r->title.open_cont);
        f(r->title.kaku);
        f(r->title.d_cont);
        f(r->title.key_wide);
        f(r->sound.blk_cont);
    }
}

}  // namespace

uint64_t hash_frame(uint64_t h, const Game& g, int32_t mode, int32_t s_mode, const TraceLog& log) {
    const auto take = [&h](auto value) {
        // Little-endian bytes of the value, whatever the machine: the hash is the same
        // everywhere.
        uint64_t bits = 0;
        if constexpr (std::is_same_v<decltype(value), double>) {
            std::memcpy(&bits, &value, sizeof value);
        } else {
            bits = static_cast<uint32_t>(value);
        }
        uint8_t b[8];
        for (int i = 0; i < 8; ++i) {
            b[i] = static_cast<uint8_t>(bits >> (8 * i));
        }
        h = hash_bytes(h, b, sizeof b);
    };
    take(mode);
    take(s_mode);
    for_each_hashed_field(g, take);
    take(log.music);
    return hash_bytes(h, log.events.data(), log.events.size());
}

}  // namespace replay
