#include "replay/snapshot.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/le_bytes.h"
#include "graphics/frame.h"
#include "replay/replay_file.h"
#include "shell/game.h"
#include "shell/race_mode.h"
#include "sound/output.h"
#include "watch/watch.h"
#include "world/course.h"

namespace replay {

namespace {

// ---------------------------------------------------------------- the fields

// Every field of the state, in its order, handed to v: v visits numbers, arrays of them,
// and the two point records. G is Game or const Game.
template <typename V, typename G>
void visit_state(V& v, G& g) {
    using Records = std::conditional_t<std::is_const_v<G>, const WorkRecords, WorkRecords>;
    v(g.DDF);
    v(g.lpDD);
    v(g.mode);
    v(g.s_mode);
    v(g.main_loop);
    v(g.meas_f);
    v(g.delay_cont);
    v(g.time1);
    v(g.time2);
    v(g.meas_buff);
    v(g.keyon);
    v(g.f_mkey);
    v(g.f_shift);
    v(g.meas_word);
    v(g.meas_p);
    v(g.f_snd);
    v(g.d_mode);
    v(g.best_reset);
    v(g.f_old_full);
    v(g.winrect.left);
    v(g.winrect.top);
    v(g.winrect.right);
    v(g.winrect.bottom);
    v(g.f_Cursor);

    Records& r = *g.records;
    v(r.m_config.f_snd);
    v(r.m_config.padding);
    v(r.m_config.d_mode);
    v(r.m_config.best);

    v(r.ring.f);
    v(r.ring.p);
    v(r.ring.e);
    v(r.ring.org);
    for (auto& chip : r.ring.rwchip) {
        v(chip.hring);
        v(chip.atb);
        v(chip.b);
        v(chip.c);
        v(chip.d);
        v(chip.e);
        v(chip.f);
        for (auto& b : chip.fbmp) {
            v(b.h);
            v(b.px);
            v(b.py);
            v(b.wide);
            v(b.hight);
            v(b.f_h);
            v(b.a);
            v(b.b);
        }
    }
    v(r.ring.slot0);

    v(r.player.f);
    v(r.player.e);
    v(r.player.p);
    v(r.player.roll);
    v(r.player.dis);
    v(r.player.v);
    v(r.player.s_v);
    v(r.player.s_r);
    v(r.player.backfacey);
    v(r.player.th);
    v(r.player.dth);
    v(r.player.l);

    v(r.m_timer.o_time);
    v(r.m_timer.time_sel);
    v(r.m_timer.t_fact);
    v(r.m_timer.lap);
    v(r.m_timer.lap_cont);
    v(r.m_timer.lap_best);
    v(r.m_timer.c_lap);
    v(r.m_timer.c_best);
    v(r.m_timer.flash_sw);
    v(r.m_timer.flash_s);
    v(r.m_timer.cont_f);

    auto& t = r.title;
    for (auto* i : {&t.key_wide, &t.key_hight, &t.key_dx, &t.key_a, &t.d_cont, &t.open_sw,
                    &t.open_s, &t.open_cont}) {
        v(*i);
    }
    v(t.kaku);
    for (auto* p : {&t.tm1, &t.tm2, &t.ts1, &t.ts2}) {
        v(*p);
    }
    for (auto* d : {&t.tthm1, &t.tthm2, &t.tths1, &t.tths2, &t.tdthm1, &t.tdthm2, &t.tdths1,
                    &t.tdths2, &t.tlm1, &t.tlm2, &t.tls1, &t.tls2}) {
        v(*d);
    }
    for (auto* p : {&t.bm1, &t.bm2, &t.bs1, &t.bs2}) {
        v(*p);
    }
    for (auto* d : {&t.bthm1, &t.bthm2, &t.bths1, &t.bths2, &t.bdthm1, &t.bdthm2, &t.bdths1,
                    &t.bdths2, &t.blm1, &t.blm2, &t.bls1, &t.bls2}) {
        v(*d);
    }
    for (auto* i : {&t.title_wide, &t.title_hight, &t.title_bwide, &t.title_bhight}) {
        v(*i);
    }

    auto& m = r.mes;
    for (auto* f : {&m.f_ready, &m.f_retry, &m.f_record, &m.f_flash, &m.f_play, &m.f_coas}) {
        v(*f);
    }
    for (auto* d : {&m.s, &m.sw, &m.rs, &m.rsw, &m.ts, &m.tsw, &m.ss, &m.ssw}) {
        v(*d);
    }

    v(r.mapwork.map_p);
    v(r.mapwork.map_cont);

    auto& s = r.sound;
    v.ring(s.hgm_ringbuff.get());
    v(s.snd_mask);
    for (auto* i : {&s.blk_cont, &s.snd_cont, &s.snd_hard_f, &s.tr_cont, &s.off_s, &s.off_sw,
                    &s.gameover_s, &s.gameover_sw}) {
        v(*i);
    }
    v(s.onryou);
    v(s.bgm_f);
    v(s.gameover_f);
    v(s.snd_mark);
    v(s.area);
    v(s.snd_block);
    v(s.snd_mask_bit);
    v(s.bgm.title_p);
    v(s.bgm.title_name);
    v(s.bgm.inst_max);
    for (auto& in : s.bgm.inst) {
        v(in.p);
        v(in.name);
    }
    v(s.dumy_sw);
    v(s.dumy_s);
}

// Appends each field little-endian, a double as its bits, the ring whole (silence where the
// game has none).
class StateWriter {
  public:
    template <typename T>
    void operator()(const T& x) {
        if constexpr (std::is_array_v<T>) {
            for (const auto& e : x) {
                (*this)(e);
            }
        } else if constexpr (std::is_same_v<T, P3D>) {
            (*this)(x.x);
            (*this)(x.y);
            (*this)(x.z);
        } else if constexpr (std::is_same_v<T, P2D>) {
            (*this)(x.x);
            (*this)(x.y);
        } else if constexpr (std::is_same_v<T, double>) {
            uint64_t bits = 0;
            std::memcpy(&bits, &x, sizeof x);
            put(bits, 8);
        } else if constexpr (std::is_same_v<T, bool>) {
            out.push_back(x ? 1 : 0);
        } else {
            static_assert(std::is_integral_v<T>);
            put(static_cast<std::make_unsigned_t<T>>(x), sizeof(T));
        }
    }
    void ring(const uint8_t* samples) {
        if (samples == nullptr) {
            out.insert(out.end(), RING_BYTES, 0x80);
        } else {
            out.insert(out.end(), samples, samples + RING_BYTES);
        }
    }

    std::vector<uint8_t> out;

  private:
    void put(uint64_t v, size_t bytes) {
        for (size_t i = 0; i < bytes; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
};

// Reads the fields back in the same order; fails at the end of the bytes, or on a flag that
// is neither 0 nor 1.
class StateReader {
  public:
    explicit StateReader(const std::vector<uint8_t>& in) : in_(in) {}

    template <typename T>
    void operator()(T& x) {
        if constexpr (std::is_array_v<T>) {
            for (auto& e : x) {
                (*this)(e);
            }
        } else if constexpr (std::is_same_v<T, P3D>) {
            (*this)(x.x);
            (*this)(x.y);
            (*this)(x.z);
        } else if constexpr (std::is_same_v<T, P2D>) {
            (*this)(x.x);
            (*this)(x.y);
        } else if constexpr (std::is_same_v<T, double>) {
            const uint64_t bits = get(8);
            std::memcpy(&x, &bits, sizeof x);
        } else if constexpr (std::is_same_v<T, bool>) {
            const uint64_t b = get(1);
            failed_ = failed_ || b > 1;
            x = b == 1;
        } else {
            static_assert(std::is_integral_v<T>);
            x = static_cast<T>(static_cast<std::make_unsigned_t<T>>(get(sizeof(T))));
        }
    }
    void ring(uint8_t* samples) {
        const uint8_t* p = samples == nullptr ? nullptr : in_.take(static_cast<size_t>(RING_BYTES));
        if (p == nullptr) {
            failed_ = true;
            return;
        }
        std::memcpy(samples, p, RING_BYTES);
    }
    // Every byte was taken, and no more.
    bool whole() const { return !failed_ && in_.at_end(); }

  private:
    uint64_t get(size_t bytes) {
        uint64_t v = 0;
        if (!in_.le(&v, static_cast<int>(bytes))) {
            failed_ = true;
        }
        return v;
    }

    ByteReader in_;
    bool failed_ = false;
};

// ---------------------------------------------------------------- the ranges of the values

// The ranges the game keeps its values in, where a value outside would index past a table,
// overflow an integer or size a drawing beyond reason. The first value outside is named.
class RangeCheck {
  public:
    void in(const char* name, int64_t v, int64_t lo, int64_t hi) {
        if (why_.empty() && (v < lo || v > hi)) {
            why_ = std::string(name) + " is " + std::to_string(v) + ", outside " +
                   std::to_string(lo) + ".." + std::to_string(hi);
        }
    }
    // Finite and within lo..hi.
    void real(const char* name, double v, double lo, double hi) {
        if (why_.empty() && !(std::isfinite(v) && v >= lo && v <= hi)) {
            char buff[160];
            std::snprintf(buff, sizeof buff, "%s is %.17g, outside %g..%g", name, v, lo, hi);
            why_ = buff;
        }
    }
    void point(const char* name, const P3D& p, double bound) {
        real(name, p.x, -bound, bound);
        real(name, p.y, -bound, bound);
        real(name, p.z, -bound, bound);
    }
    // A text field that ends within its array.
    template <size_t N>
    void text(const char* name, const char (&s)[N]) {
        if (why_.empty() && std::memchr(s, 0, N) == nullptr) {
            why_ = std::string(name) + " does not end within its " + std::to_string(N) + " bytes";
        }
    }
    const std::string& why() const { return why_; }

  private:
    std::string why_;
};

// Far beyond any value of a run, near enough that no sum or product of the game's overflows.
constexpr double LARGE = 1e6;
constexpr int32_t COORDINATE = 100000;
constexpr int32_t ATLAS_EXTENT = 4096;

void check_game(RangeCheck& c, const Game& g) {
    c.in("mode", g.mode, MODE_OPENING, MODE_RACE);
    c.in("s_mode", g.s_mode, SMODE_INIT, SMODE_RUN);
    c.in("main_loop", g.main_loop, 0, 2);
    c.in("delay_cont", g.delay_cont, 0, 31);
    c.text("meas_buff", g.meas_buff);
    c.in("meas_word's last byte", g.meas_word[sizeof g.meas_word - 1], 0, 0);
    c.in("meas_p", g.meas_p, 0, static_cast<int64_t>(sizeof g.meas_word) - 1);
    c.in("d_mode", g.d_mode, 0, DISP_MODES - 1);
}

void check_ring(RangeCheck& c, const RINGWALLWORK& ring) {
    c.in("slot0", ring.slot0, 0, RING_SLOTS - 1);
    c.point("the tunnel's org", ring.org, LARGE);
    for (const RINGWALLCHIP& chip : ring.rwchip) {
        c.in("a slot's hring", chip.hring, 0, RING_SHAPES - 1);
        for (const double d : {chip.d, chip.e, chip.f}) {
            c.real("a slot's d, e or f", d, -LARGE, LARGE);
        }
        for (const FACEBMP& b : chip.fbmp) {
            for (const int32_t v : {b.px, b.py, b.wide, b.hight}) {
                c.in("a face's texture rectangle", v, -ATLAS_EXTENT, ATLAS_EXTENT);
            }
        }
    }
}

void check_player(RangeCheck& c, const PLAYERWORK& p) {
    c.point("the craft's roll", p.roll, LARGE);
    c.point("the craft's dis", p.dis, LARGE);
    c.point("the craft's v", p.v, LARGE);
    c.real("s_v", p.s_v, 0.0, 100.0);
    c.real("s_r", p.s_r, -LARGE, LARGE);
    c.real("backfacey", p.backfacey, 0.0, std::nextafter(240.0, 0.0));
    c.real("th", p.th, -LARGE, LARGE);
    c.real("dth", p.dth, -LARGE, LARGE);
    c.real("l", p.l, -LARGE, LARGE);
}

void check_timer(RangeCheck& c, const TIMERWORK& t) {
    c.real("time_sel", t.time_sel, 0.0, 100.0);
    c.real("t_fact", t.t_fact, 0.0, 2.5);
    c.in("c_lap", t.c_lap, 0, 16);
    c.in("c_best", t.c_best, 0, 16);
    c.in("flash_sw", t.flash_sw, 0, 999);
    c.in("flash_s", t.flash_s, 0, 1000);
}

void check_title(RangeCheck& c, const TITLEWORK& t, int32_t mode) {
    c.in("key_wide", t.key_wide, -COORDINATE, COORDINATE);
    c.in("key_hight", t.key_hight, -COORDINATE, COORDINATE);
    c.in("key_dx", t.key_dx, -COORDINATE, COORDINATE);
    c.in("key_a", t.key_a, -COORDINATE, COORDINATE);
    c.in("d_cont", t.d_cont, 0, 1600);
    c.in("open_sw", t.open_sw, 0, 1000);
    c.in("open_s", t.open_s, 0, 1000);
    // The opening's step counter picks its colour from a table of 32.
    c.in("open_cont", t.open_cont, 0, mode == MODE_OPENING ? 31 : 32);
    c.real("kaku", t.kaku, -LARGE, LARGE);
    for (const P2D* p : {&t.tm1, &t.tm2, &t.ts1, &t.ts2, &t.bm1, &t.bm2, &t.bs1, &t.bs2}) {
        c.in("a logo's corner", p->x, -COORDINATE, COORDINATE);
        c.in("a logo's corner", p->y, -COORDINATE, COORDINATE);
    }
    for (const double d :
         {t.tthm1, t.tthm2, t.tths1, t.tths2, t.tdthm1, t.tdthm2, t.tdths1, t.tdths2, t.bthm1,
          t.bthm2, t.bths1, t.bths2, t.bdthm1, t.bdthm2, t.bdths1, t.bdths2}) {
        c.real("a logo's angle", d, -LARGE, LARGE);
    }
    for (const double d : {t.tlm1, t.tlm2, t.tls1, t.tls2, t.blm1, t.blm2, t.bls1, t.bls2}) {
        c.real("a logo's swing", d, 0.0, COORDINATE);
    }
    for (const int32_t v : {t.title_wide, t.title_hight, t.title_bwide, t.title_bhight}) {
        c.in("a logo's size", v, 0, COORDINATE);
    }
}

void check_banners(RangeCheck& c, const MESSAGEWORK& m) {
    for (const double d : {m.s, m.sw, m.rs, m.rsw, m.ts, m.tsw, m.ss, m.ssw}) {
        c.real("a banner's rate or phase", d, -LARGE, LARGE);
    }
}

void check_sound(RangeCheck& c, const SOUNDWORK& s) {
    c.in("blk_cont", s.blk_cont, 0, RING_BLOCKS - 1);
    c.in("snd_hard_f", s.snd_hard_f, 0, 1);
    c.in("dumy_s", s.dumy_s, 0, DUMY_LIMIT);
    c.in("dumy_sw", s.dumy_sw, 0, DUMY_LIMIT - 1);
    const BGMWORK& bgm = s.bgm;
    c.in("title_p", bgm.title_p, 0, bgm.bgm_l);
    c.text("title_name", bgm.title_name);
    c.in("inst_max", bgm.inst_max, 0, BGM_INSTS);
    for (const INSTKIND& in : bgm.inst) {
        // A position in the open title's block, which ends with the text.
        c.in("an instrument's position", in.p, 0, bgm.bgm_l - bgm.title_p);
        c.text("an instrument's name", in.name);
    }
}

bool state_in_range(const Game& g, std::string* why) {
    RangeCheck c;
    const WorkRecords& r = *g.records;
    check_game(c, g);
    check_ring(c, r.ring);
    check_player(c, r.player);
    check_timer(c, r.m_timer);
    check_title(c, r.title, g.mode);
    check_banners(c, r.mes);
    c.in("map_p", r.mapwork.map_p, 0, MAPDATA_ROWS - 1);
    c.in("map_cont", r.mapwork.map_cont, 0, 9);
    check_sound(c, r.sound);
    *why = c.why();
    return why->empty();
}

// ---------------------------------------------------------------- what the start-up built

void hash_picture(uint64_t* h, const WGBITMAP& wg, bool pixels) {
    StateWriter w;
    const BITMAPINFOHEADER& i = wg.InfoHeader;
    for (const uint32_t v :
         {i.biSize, static_cast<uint32_t>(i.biWidth), static_cast<uint32_t>(i.biHeight),
          uint32_t{i.biPlanes}, uint32_t{i.biBitCount}, i.biCompression, i.biSizeImage,
          static_cast<uint32_t>(i.biXPelsPerMeter), static_cast<uint32_t>(i.biYPelsPerMeter),
          i.biClrUsed, i.biClrImportant, static_cast<uint32_t>(wg.bwide),
          static_cast<uint32_t>(wg.bdir)}) {
        w(v);
    }
    for (const RGBQUAD& q : wg.ct) {
        w(q.rgbBlue);
        w(q.rgbGreen);
        w(q.rgbRed);
        w(q.rgbReserved);
    }
    *h = hash_bytes(*h, w.out.data(), w.out.size());
    if (pixels && wg.hbtm != nullptr) {
        const int32_t rows = picture_height(&wg);
        for (int32_t y = 0; y < rows; ++y) {
            *h = hash_bytes(*h, pixel_address(&wg, 0, y).p, static_cast<size_t>(wg.bwide));
        }
    }
}

void hash_shape(StateWriter* w, const RINGWALLDATA& d) {
    for (const GYOURETU* m : {&d.ff_roll, &d.fb_roll, &d.bf_roll, &d.bb_roll}) {
        for (const double e : {m->a, m->b, m->c, m->d, m->e, m->f, m->g, m->h, m->i}) {
            (*w)(e);
        }
    }
    for (const P3D* p : {&d.roll, &d.f_dir, &d.b_dir}) {
        (*w)(*p);
    }
    for (const FACE3D& f : d.face) {
        (*w)(f.hbitmap);
        for (const P3D* p : {&f.m1, &f.m2, &f.s1, &f.s2, &f.h}) {
            (*w)(*p);
        }
    }
}

void hash_bank(StateWriter* w, const SOUNDWORK& s) {
    (*w)(s.pointer);
    (*w)(s.snd_max);
    for (const SNDKIND& k : s.snd) {
        (*w)(k.offset);
        (*w)(k.length);
        (*w)(k.block);
        (*w)(k.mask);
        (*w)(k.name);
    }
    (*w)(s.bgm.bgm_l);
}

}  // namespace

std::vector<uint8_t> take_state(const Game& g) {
    StateWriter w;
    visit_state(w, g);
    return std::move(w.out);
}

bool put_state(Game& g, const std::vector<uint8_t>& state, std::string* why) {
    StateReader r(state);
    visit_state(r, g);
    if (!r.whole()) {
        *why = "its state is not the game's";
        return false;
    }
    if (!state_in_range(g, why)) {
        *why = "its state's " + *why;
        return false;
    }
    return true;
}

uint64_t startup_hash(const Game& g) {
    uint64_t h = HASH_START;
    const WorkRecords& r = *g.records;
    for (const WGBITMAP* wg :
         {&g.dumy, &r.ring.tx_bmp, &r.m_timer.num_chr32, &r.m_timer.num_chr16_1,
          &r.m_timer.num_chr16_2, &r.m_timer.best, &r.player.powb, &r.title.key, &r.title.title,
          &r.title.title2, &r.title.open_chr, &r.player.backface, &r.mes.mes_chr}) {
        hash_picture(&h, *wg, true);
    }
    // The frame buffer's pixels are drawn anew; its shape is the start-up's.
    hash_picture(&h, g.wgbtmsi, false);
    h = hash_bytes(h, g.palette_rgb, sizeof g.palette_rgb);
    StateWriter w;
    for (int k = 0; k < RING_SHAPES; ++k) {
        hash_shape(&w, r.ring.ringwallsel[k]);
        hash_shape(&w, r.ring.ringwallsel2[k]);
    }
    for (const FACEBMP& b : r.ring.v_bmp) {
        for (const int32_t v : {b.h, b.px, b.py, b.wide, b.hight, b.f_h, b.a, b.b}) {
            w(v);
        }
    }
    w(r.ring.tx_cells);
    hash_bank(&w, r.sound);
    h = hash_bytes(h, w.out.data(), w.out.size());
    if (r.sound.hgm_snddata != nullptr) {
        h = hash_bytes(h, r.sound.hgm_snddata.get(), static_cast<size_t>(r.sound.pointer));
    }
    if (r.sound.bgm.hgm_bgm != nullptr) {
        h = hash_bytes(h, r.sound.bgm.hgm_bgm.get(), static_cast<size_t>(r.sound.bgm.bgm_l));
    }
    return h;
}

namespace {

// The start slot's element after a race's preparation, and the steps after which the slots
// and the course position come round together (150 slots, 410 rows of ten rings).
constexpr int32_t PREPARED_SLOT0 = 120;
constexpr uint32_t COURSE_CYCLE = 12300;
constexpr uint32_t LAP_STEPS = 4100;

// The state a snapshot's is stored against (encode_snapshot).
std::vector<uint8_t> reference_state(const std::vector<uint8_t>& booted, uint32_t steps) {
    Game g;
    g.records = std::make_unique<WorkRecords>();
    WorkRecords& r = *g.records;
    r.sound.hgm_ringbuff = std::make_unique<uint8_t[]>(RING_BYTES);
    StateReader read(booted);
    visit_state(read, g);
    // The race's preparation loads the course from the texture table.
    set_v_bmp(&r.ring);
    prepare_race_records(r);
    for (uint32_t i = 0; i < steps % COURSE_CYCLE; ++i) {
        scroll_one_ring(&r.ring, &r.mapwork, mapdata);
    }
    return take_state(g);
}

}  // namespace

uint32_t course_steps(const Game& g) {
    const WorkRecords& r = *g.records;
    const auto row_steps =
        static_cast<uint32_t>(r.mapwork.map_p * 10 + r.mapwork.map_cont) % LAP_STEPS;
    const auto slot_steps =
        static_cast<uint32_t>((r.ring.slot0 - PREPARED_SLOT0 + RING_SLOTS) % RING_SLOTS);
    for (uint32_t k = row_steps; k < COURSE_CYCLE; k += LAP_STEPS) {
        if (k % RING_SLOTS == slot_steps) {
            return k;
        }
    }
    return 0;  // a position no scroll reaches: the snapshot packs less well, no more
}

// ---------------------------------------------------------------- packing

namespace {

// Matches shorter than this cost more than their bytes.
constexpr size_t MIN_MATCH = 4;
constexpr int HASH_BITS = 16;
// Earlier places with the same first bytes that a match is looked for at.
constexpr int CHAIN_DEPTH = 16;

uint32_t hash4(const uint8_t* p) {
    const uint32_t v =
        uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    return (v * 2654435761u) >> (32 - HASH_BITS);
}

// A run this long is taken as it is; of a match, this many places at each end are kept to
// match again.
constexpr size_t LONG_RUN = 32;
constexpr size_t MATCH_ENDS = 16;

// How many bytes from at repeat the byte before it.
size_t run_at(const std::vector<uint8_t>& bytes, size_t at) {
    if (at == 0) {
        return 0;
    }
    size_t n = 0;
    while (at + n < bytes.size() && bytes[at + n] == bytes[at - 1]) {
        ++n;
    }
    return n;
}

// The longest match for bytes[at..] at an earlier place.
struct Match {
    size_t length = 0;
    size_t distance = 0;
};

class Matcher {
  public:
    explicit Matcher(const std::vector<uint8_t>& bytes)
        : bytes_(bytes), head_(size_t{1} << HASH_BITS, -1), prev_(bytes.size(), -1) {}

    Match longest(size_t at) const {
        Match best;
        if (bytes_.size() - at < MIN_MATCH) {
            return best;
        }
        int32_t candidate = head_[hash4(bytes_.data() + at)];
        for (int depth = 0; candidate >= 0 && depth < CHAIN_DEPTH; ++depth) {
            const auto from = static_cast<size_t>(candidate);
            size_t n = 0;
            while (at + n < bytes_.size() && bytes_[from + n] == bytes_[at + n]) {
                ++n;
            }
            if (n > best.length) {
                best = {n, at - from};
            }
            candidate = prev_[from];
        }
        return best;
    }

    void insert(size_t at) {
        if (bytes_.size() - at < MIN_MATCH) {
            return;
        }
        int32_t& h = head_[hash4(bytes_.data() + at)];
        prev_[at] = h;
        h = static_cast<int32_t>(at);
    }

  private:
    const std::vector<uint8_t>& bytes_;
    // Places as 32-bit numbers: a state is far below 2^31 bytes.
    std::vector<int32_t> head_;
    std::vector<int32_t> prev_;
};

// The packing of a state, LZ77. Tokens: a count of literal bytes and the bytes, then, unless
// the output is whole, a match: its length less MIN_MATCH and its distance less one, both
// varints. A match may overlap the bytes it makes (a run of one byte is a match at distance
// 1).
std::vector<uint8_t> pack(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out;
    Matcher matcher(bytes);
    size_t literals_from = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        // The state against its reference is mostly zeros: a long run of the byte before
        // is taken at once, without a search along it.
        const size_t run = run_at(bytes, at);
        const Match m = run >= LONG_RUN ? Match{run, 1} : matcher.longest(at);
        if (m.length < MIN_MATCH) {
            matcher.insert(at);
            ++at;
            continue;
        }
        put_varint(&out, at - literals_from);
        out.insert(out.end(), bytes.begin() + static_cast<ptrdiff_t>(literals_from),
                   bytes.begin() + static_cast<ptrdiff_t>(at));
        put_varint(&out, m.length - MIN_MATCH);
        put_varint(&out, m.distance - 1);
        // A long match's ends are places to match again; its middle is left out.
        for (size_t i = 0; i < m.length; ++i) {
            if (i < MATCH_ENDS || m.length - i <= MATCH_ENDS) {
                matcher.insert(at + i);
            }
        }
        at += m.length;
        literals_from = at;
    }
    put_varint(&out, at - literals_from);
    out.insert(out.end(), bytes.begin() + static_cast<ptrdiff_t>(literals_from), bytes.end());
    return out;
}

// Fails on anything that does not give exactly size bytes.
bool unpack(const uint8_t* p, size_t n, size_t size, std::vector<uint8_t>* out) {
    out->clear();
    out->reserve(size);
    ByteReader r(p, n);
    for (;;) {
        uint64_t literals = 0;
        if (!r.varint(&literals) || literals > size - out->size()) {
            return false;
        }
        const uint8_t* from = r.take(static_cast<size_t>(literals));
        if (from == nullptr) {
            return false;
        }
        out->insert(out->end(), from, from + literals);
        if (out->size() == size) {
            return r.at_end();
        }
        uint64_t length = 0;
        uint64_t distance = 0;
        const size_t room = size - out->size();
        if (!r.varint(&length) || !r.varint(&distance) || room < MIN_MATCH ||
            length > room - MIN_MATCH || distance >= out->size()) {
            return false;
        }
        const size_t start = out->size() - static_cast<size_t>(distance) - 1;
        for (size_t i = 0; i < length + MIN_MATCH; ++i) {
            out->push_back((*out)[start + i]);
        }
    }
}

// ---------------------------------------------------------------- the snapshot's bytes

// The trace's events are a few names, and its hits a few: more is not the trace's.
constexpr size_t MAX_TRACE_BYTES = 4096;
constexpr uint64_t MAX_TRACE_HITS = 65536;

// The snapshot's fields before its state, as they are stored and hashed: the tick, the state
// hash, the last clock reading, the held keys (a count of two bytes and the key codes), the
// trace's events (a length of two bytes and the text) and music hits (four bytes), the
// start-up's hash, the steps the reference's course is scrolled on by.
std::vector<uint8_t> head_of(const Snapshot& s) {
    std::vector<uint8_t> out;
    append_le(&out, static_cast<uint64_t>(s.tick), 8);
    append_le(&out, s.state_hash, 8);
    append_le(&out, s.last_clock, 4);
    std::vector<uint8_t> held;
    for (size_t vk = 0; vk < s.held.size(); ++vk) {
        if (s.held[vk]) {
            held.push_back(static_cast<uint8_t>(vk));
        }
    }
    append_le(&out, held.size(), 2);
    out.insert(out.end(), held.begin(), held.end());
    append_le(&out, s.trace.events.size(), 2);
    out.insert(out.end(), s.trace.events.begin(), s.trace.events.end());
    append_le(&out, static_cast<uint32_t>(s.trace.music), 4);
    append_le(&out, s.startup_hash, 8);
    append_le(&out, s.course_steps, 4);
    return out;
}

// The state against the reference: equal bytes become zeros, which pack well.
std::vector<uint8_t> against(const std::vector<uint8_t>& state,
                             const std::vector<uint8_t>& reference) {
    std::vector<uint8_t> d(state);
    for (size_t i = 0; i < d.size() && i < reference.size(); ++i) {
        d[i] ^= reference[i];
    }
    return d;
}

bool read_head(ByteReader& r, Snapshot* s) {
    uint64_t tick = 0;
    uint64_t clock = 0;
    uint64_t held = 0;
    if (!r.le(&tick, 8) || !r.le(&s->state_hash, 8) || !r.le(&clock, 4) || !r.le(&held, 2) ||
        held > s->held.size()) {
        return false;
    }
    s->tick = static_cast<int64_t>(tick);
    s->last_clock = static_cast<uint32_t>(clock);
    for (uint64_t i = 0; i < held; ++i) {
        uint8_t vk = 0;
        if (!r.byte(&vk)) {
            return false;
        }
        s->held[vk] = true;
    }
    uint64_t events = 0;
    uint64_t music = 0;
    if (!r.le(&events, 2) || events > MAX_TRACE_BYTES || events > r.left()) {
        return false;
    }
    for (uint64_t i = 0; i < events; ++i) {
        uint8_t c = 0;
        // The trace's own text: names and quoted box texts, no control character.
        if (!r.byte(&c) || c < 0x20 || c == 0x7F) {
            return false;
        }
        s->trace.events += static_cast<char>(c);
    }
    if (!r.le(&music, 4) || music > MAX_TRACE_HITS) {
        return false;
    }
    s->trace.music = static_cast<int>(music);
    uint64_t steps = 0;
    if (!r.le(&s->startup_hash, 8) || !r.le(&steps, 4) || steps >= COURSE_CYCLE) {
        return false;
    }
    s->course_steps = static_cast<uint32_t>(steps);
    return true;
}

}  // namespace

uint64_t full_state_hash(const Snapshot& s) {
    const std::vector<uint8_t> head = head_of(s);
    return hash_bytes(hash_bytes(HASH_START, head.data(), head.size()), s.state.data(),
                      s.state.size());
}

// The head, the full state hash, the state's length, then the state against the reference,
// packed.
std::vector<uint8_t> encode_snapshot(const Snapshot& s, const std::vector<uint8_t>& booted) {
    const std::vector<uint8_t> reference = reference_state(booted, s.course_steps);
    std::vector<uint8_t> out = head_of(s);
    append_le(&out, full_state_hash(s), 8);
    append_le(&out, s.state.size(), 4);
    const std::vector<uint8_t> packed = pack(against(s.state, reference));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

bool decode_snapshot(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& booted,
                     Snapshot* s, std::string* why) {
    *s = Snapshot();
    ByteReader r(bytes);
    uint64_t stored = 0;
    uint64_t size = 0;
    if (!read_head(r, s) || !r.le(&stored, 8) || !r.le(&size, 4)) {
        *why = "its snapshot is cut short or damaged";
        return false;
    }
    // Exactly this build's state, and nothing that would be made larger.
    if (booted.size() != size) {
        *why = "its snapshot holds another game's state";
        return false;
    }
    if (!unpack(r.rest(), r.left(), static_cast<size_t>(size), &s->state)) {
        *why = "its snapshot's state is damaged";
        return false;
    }
    s->state = against(s->state, reference_state(booted, s->course_steps));
    if (s->tick < 0 || full_state_hash(*s) != stored) {
        *why = "its snapshot does not hold the state it was taken with";
        return false;
    }
    return true;
}

}  // namespace replay
