// hg-soak: plays the whole game on the headless backend for a number of frames with a
// seeded random player that steers through every mode: races started and flown, RETRY?
// answered, races left, sound switched, display rows stepped, about boxes opened, the best
// lap reset, the hidden word typed. Each session ends with Escape and the next starts with
// a fresh game. Memory is read between sessions, once early and once at the end; more than
// 1 MiB of growth of the resident memory (under the address sanitizer: of the heap in use)
// fails the run.
//   hg-soak [--seed N] [--frames N] [--early N] [--data DIR]
#include <malloc.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/trace.h"
#include "platform/headless/headless.h"
#include "platform/posix/posix_files.h"
#include "shell/game.h"

#if defined(__SANITIZE_ADDRESS__)
#define HG_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HG_ASAN 1
#endif
#endif
#if defined(HG_ASAN)
// From the sanitizer runtime (not every compiler ships its header).
extern "C" void __sanitizer_purge_allocator();
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

namespace fs = std::filesystem;
namespace vk = platform::vk;

constexpr int64_t MIB = 1024 * 1024;
constexpr int64_t MAX_SESSION_TICKS = 6000;
constexpr int64_t NO_START = -1;
// The tunnel follower: the pitch wanted per unit off the axis, and how many frames ahead
// the pitch rate is followed.
constexpr double PITCH_PER_OFFSET = -0.3;
constexpr double PITCH_LOOKAHEAD = 20.0;

struct SoakOptions {
    uint64_t seed = 1;
    int64_t frames = 1000000;
    int64_t early = 10000;  // frames before the early memory reading
    std::string data_dir = HG_DATA_DIR;
};

bool parse_number(const char* text, int64_t* value) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != 0 || v < 0) {
        return false;
    }
    *value = v;
    return true;
}

bool parse_options(int argc, char** argv, SoakOptions* o) {
    for (int i = 1; i < argc; i += 2) {
        const std::string name = argv[i];
        if (i + 1 >= argc) {
            return false;
        }
        int64_t v = 0;
        if (name == "--data") {
            o->data_dir = argv[i + 1];
        } else if (!parse_number(argv[i + 1], &v)) {
            return false;
        } else if (name == "--seed") {
            o->seed = static_cast<uint64_t>(v);
        } else if (name == "--frames") {
            o->frames = v;
        } else if (name == "--early") {
            o->early = v;
        } else {
            return false;
        }
    }
    return true;
}

// Memory in use between two sessions.
struct Memory {
    int64_t resident = -1;  // from /proc/self/statm
    int64_t heap = -1;      // bytes the allocator has handed out and not had back
};

// Read once the allocator has handed its free pages back (under the address sanitizer also
// the quarantine of freed blocks), so that the resident figure counts what is held.
Memory memory_in_use() {
    Memory m;
#if defined(HG_ASAN)
    __sanitizer_purge_allocator();
    m.heap = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    malloc_trim(0);
    m.heap = static_cast<int64_t>(mallinfo2().uordblks);
#endif
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) {
        return m;
    }
    long long size = 0, resident = -1;
    if (std::fscanf(f, "%lld %lld", &size, &resident) == 2 && resident >= 0) {
        m.resident = resident * sysconf(_SC_PAGESIZE);
    }
    std::fclose(f);
    return m;
}

// The growth that fails the run. Under the address sanitizer the resident figure also
// holds the sanitizer's own shadow of every address the heap has cycled through, which
// grows over a long run without the game holding more: there the heap in use counts.
int64_t growth(const Memory& early, const Memory& end) {
#if defined(HG_ASAN)
    return end.heap - early.heap;
#else
    return end.resident - early.resident;
#endif
}

// What the whole run did, for the report.
struct Tally {
    int64_t frames = 0;
    int64_t mode_frames[4] = {};
    int64_t sessions = 0;
    int64_t races = 0;  // race preparations left for the running step
    int64_t laps = 0;   // goal lines crossed
    int64_t best_laps = 0;
    int64_t wall_hits = 0;
    int64_t retry_yes = 0, retry_no = 0, races_left = 0;
    int64_t sound_switches = 0, display_steps = 0, best_resets = 0, about_boxes = 0;
    int64_t hidden_words = 0;
    std::set<int32_t> rows;
    bool fullscreen_seen = false;
};

int64_t count_of(const std::string& events, const char* what) {
    int64_t n = 0;
    for (size_t at = events.find(what); at != std::string::npos; at = events.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The random player of one session: decides each tick's held keys from the game's state.
class Player {
  public:
    Player(std::mt19937_64* rng, Tally* tally, int64_t end_tick)
        : rng_(rng), tally_(tally), end_tick_(end_tick) {}

    void watch(const Game* g) { game_ = g; }
    void stop_now() { end_tick_ = 0; }

    bool next_tick(int64_t tick, std::vector<platform::KeyLine>* lines) {
        held_.clear();
        if (tick >= end_tick_) {
            held_.push_back(vk::ESCAPE);
        } else if (game_ != nullptr && game_->records != nullptr) {
            steer(tick, lines);
        }
        lines->insert(lines->begin(), {tick, false, held_});
        return true;
    }

  private:
    uint64_t roll(uint64_t n) { return (*rng_)() % n; }
    bool chance(uint64_t one_in) { return roll(one_in) == 0; }

    void steer(int64_t tick, std::vector<platform::KeyLine>* lines) {
        const Game& g = *game_;
        const WorkRecords& r = *g.records;
        if (g.mode == MODE_TITLE || g.mode == MODE_DEMO) {
            on_title_or_demo(tick);
        } else if (g.mode == MODE_RACE) {
            on_race(tick, r.mes, r.player);
        }
        every_mode(tick, lines);
    }

    // S after a random wait, often long enough for the demo to come.
    void on_title_or_demo(int64_t tick) {
        if (start_at_ == NO_START) {
            start_at_ = tick + static_cast<int64_t>(chance(2) ? roll(100) : roll(1200));
        }
        if (tick >= start_at_ && tick < start_at_ + 1 + static_cast<int64_t>(roll(4))) {
            held_.push_back('S');
        }
        if (chance(700)) {
            held_.push_back('E');
            held_.push_back(vk::SPACE);
            tally_->best_resets += 1;
        }
    }

    // Half the races are flown to finish laps, until the pilot tires of it; the others
    // wander, coast to a standstill, and are left with Q and Space.
    void on_race(int64_t tick, const MESSAGEWORK& mes, const PLAYERWORK& player) {
        if (start_at_ != NO_START) {
            start_at_ = NO_START;
            racer_ = chance(2);
        }
        if (mes.f_retry != 0) {
            answer_retry(tick);
            return;
        }
        answer_at_ = -1;
        racer_ = racer_ && !chance(2000);
        if (racer_) {
            held_.push_back(vk::SPACE);
            follow_tunnel(player);
            return;
        }
        if (tick >= plan_until_) {
            const bool coast = chance(6);
            plan_until_ = tick + (coast ? 700 + static_cast<int64_t>(roll(300))
                                        : 5 + static_cast<int64_t>(roll(60)));
            throttle_ = !coast && !chance(8);
            pitch_ = coast ? 0 : static_cast<int>(roll(8));
        }
        if (throttle_) {
            held_.push_back(vk::SPACE);
        }
        if (pitch_ == 1) {
            held_.push_back(vk::UP);
        } else if (pitch_ == 2) {
            held_.push_back(vk::DOWN);
        } else if (pitch_ >= 3) {
            follow_tunnel(player);
        }
        if (chance(1500)) {
            held_.push_back('Q');
            held_.push_back(vk::SPACE);
            tally_->races_left += 1;
        }
    }

    // Points the craft back towards the tunnel's axis.
    void follow_tunnel(const PLAYERWORK& player) {
        const double wanted = std::clamp(PITCH_PER_OFFSET * player.dis.y, -30.0, 30.0);
        const double ahead = player.roll.x + PITCH_LOOKAHEAD * player.s_r;
        if (ahead < wanted - 1.0) {
            held_.push_back(vk::UP);
        } else if (ahead > wanted + 1.0) {
            held_.push_back(vk::DOWN);
        }
    }

    // Y or N after a random wait; sometimes no answer, and the banner times out.
    void answer_retry(int64_t tick) {
        if (answer_at_ < 0) {
            answer_at_ = tick + static_cast<int64_t>(roll(80));
            answer_ = static_cast<int>(roll(5));
        }
        if (tick != answer_at_ || answer_ == 4) {
            return;
        }
        if (answer_ == 3) {
            held_.push_back('N');
            tally_->retry_no += 1;
        } else {
            held_.push_back('Y');
            tally_->retry_yes += 1;
        }
    }

    void every_mode(int64_t tick, std::vector<platform::KeyLine>* lines) {
        if (chance(900)) {
            held_.push_back('M');
            tally_->sound_switches += 1;
        }
        if (chance(350)) {
            held_.push_back('D');
            tally_->display_steps += 1;
        }
        if (chance(1500)) {
            held_.push_back(vk::F1);
            tally_->about_boxes += 1;
        }
        if (chance(4000)) {
            lines->push_back({tick, true, {'W', 'U', 'M', 'P', 'H', 'A', 'Z'}});
            tally_->hidden_words += 1;
        }
    }

    std::mt19937_64* rng_;
    Tally* tally_;
    int64_t end_tick_;
    const Game* game_ = nullptr;
    std::vector<uint8_t> held_;
    int64_t start_at_ = NO_START;
    bool racer_ = false;
    int64_t plan_until_ = 0;
    bool throttle_ = false;
    int pitch_ = 0;
    int64_t answer_at_ = -1;
    int answer_ = 0;
};

// The platform of one session: now and then no sound device, no full screen or refused
// full-screen rows.
platform::HeadlessOptions session_platform(std::mt19937_64* rng) {
    platform::HeadlessOptions o;
    const uint64_t r = (*rng)();
    o.no_audio_device = r % 10 == 0;
    o.no_fullscreen = (r >> 8) % 8 == 0;
    if ((r >> 16) % 6 == 0) {
        o.refuse_rows.insert(2 + static_cast<int32_t>((r >> 24) % 4));
    }
    o.about_ticks = 2 + static_cast<int32_t>((r >> 32) % 20);
    return o;
}

// Runs one session of about session_ticks ticks; false if Escape did not end it.
bool run_session(std::mt19937_64* rng, int64_t session_ticks, int64_t frame_limit,
                 platform::Files* files, Tally* t) {
    Player player(rng, t, session_ticks);
    platform::HeadlessOptions o = session_platform(rng);
    o.files = files;
    const int64_t backstop = session_ticks + 200;
    o.ticks = backstop;
    o.tick_input = [&player](int64_t tick, std::vector<platform::KeyLine>* lines) {
        return player.next_tick(tick, lines);
    };
    platform::HeadlessPlatform plat(std::move(o));
    Game g;
    player.watch(&g);
    TraceLog log;
    g.trace = &log;
    int32_t last_mode = -1, last_s_mode = -1;
    g.on_frame = [&](const Game& game, int32_t mode, int32_t s_mode) {
        t->frames += 1;
        t->mode_frames[mode] += 1;
        if (mode == MODE_RACE && s_mode == SMODE_RUN && last_mode == MODE_RACE &&
            last_s_mode == SMODE_INIT) {
            t->races += 1;
        }
        last_mode = mode;
        last_s_mode = s_mode;
        t->laps += count_of(log.events, "req=QL8_GOL");
        t->best_laps += count_of(log.events, "req=QL8_CON");
        t->wall_hits += count_of(log.events, "req=QL8_GON");
        log = TraceLog{};
        t->rows.insert(game.d_mode);
        t->fullscreen_seen = t->fullscreen_seen || plat.fullscreen();
        if (t->frames >= frame_limit) {
            player.stop_now();
        }
    };
    const int result = WinMain(g, plat);
    t->sessions += 1;
    if (result != 0) {
        std::fprintf(stderr, "hg-soak: session %" PRId64 " ended with %d\n", t->sessions, result);
        return false;
    }
    if (plat.tick() >= backstop - 1) {
        std::fprintf(stderr, "hg-soak: session %" PRId64 " did not end on Escape\n", t->sessions);
        return false;
    }
    return true;
}

bool make_run_dir(const std::string& data_dir, std::string* dir) {
    std::string tmpl = (fs::temp_directory_path() / "hg-soak.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
        return false;
    }
    *dir = tmpl;
    std::error_code ec;
    for (const char* f : {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}) {
        if (!fs::copy_file(fs::path(data_dir) / f, fs::path(tmpl) / f, ec)) {
            std::fprintf(stderr, "hg-soak: cannot copy %s from %s\n", f, data_dir.c_str());
            return false;
        }
    }
    return true;
}

void report(const SoakOptions& o, const Tally& t) {
    std::printf("hg-soak: seed %" PRIu64 ", %" PRId64 " frames in %" PRId64 " sessions\n", o.seed,
                t.frames, t.sessions);
    std::printf("  frames: opening %" PRId64 ", title %" PRId64 ", demo %" PRId64 ", race %" PRId64
                "\n",
                t.mode_frames[MODE_OPENING], t.mode_frames[MODE_TITLE], t.mode_frames[MODE_DEMO],
                t.mode_frames[MODE_RACE]);
    std::printf("  races %" PRId64 ", laps %" PRId64 " (%" PRId64 " best), wall hits %" PRId64
                ", RETRY? yes %" PRId64 " no %" PRId64 ", races left %" PRId64 "\n",
                t.races, t.laps, t.best_laps, t.wall_hits, t.retry_yes, t.retry_no, t.races_left);
    std::printf("  sound switched %" PRId64 ", display stepped %" PRId64 " (rows", t.sound_switches,
                t.display_steps);
    for (const int32_t row : t.rows) {
        std::printf(" %d", row);
    }
    std::printf(", full screen %s), about boxes %" PRId64 ", best reset %" PRId64
                ", hidden word %" PRId64 "\n",
                t.fullscreen_seen ? "yes" : "no", t.about_boxes, t.best_resets, t.hidden_words);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SoakOptions o;
    if (!parse_options(argc, argv, &o)) {
        std::fprintf(stderr, "usage: hg-soak [--seed N] [--frames N] [--early N] [--data DIR]\n");
        return 2;
    }
    std::string dir;
    if (!make_run_dir(o.data_dir, &dir)) {
        std::fprintf(stderr, "hg-soak: cannot prepare a run directory\n");
        return 2;
    }
    // The run directory holds the data files and the settings file, which each session
    // starts from and leaves for the next.
    platform::PosixFiles files({dir, "", platform::SettingsPlaces::RunAndSettingsDir, ""});
    std::mt19937_64 rng(o.seed);
    Tally t;
    bool ok = true;
    Memory early;
    int64_t early_frames = -1;
    const int64_t early_at = std::min(o.early, o.frames / 2);
    // Short runs get short sessions, so that even they start the game more than once.
    const int64_t longest = std::clamp<int64_t>(o.frames / 8, 1000, MAX_SESSION_TICKS);
    while (ok && t.frames < o.frames) {
        // The first session is the longest, so that the early reading has seen every
        // buffer at its largest.
        const int64_t ticks = t.sessions == 0
                                  ? longest
                                  : longest / 6 + static_cast<int64_t>(rng() % (longest * 5 / 6));
        ok = run_session(&rng, ticks, o.frames, &files, &t);
        if (early_frames < 0 && t.frames >= early_at) {
            early = memory_in_use();
            early_frames = t.frames;
        }
    }
    if (early_frames < 0) {
        early = memory_in_use();
        early_frames = t.frames;
    }
    const Memory end = memory_in_use();
    report(o, t);
    std::printf("  resident memory: %.2f MiB after %" PRId64 " frames, %.2f MiB at the end\n",
                static_cast<double>(early.resident) / MIB, early_frames,
                static_cast<double>(end.resident) / MIB);
    std::printf("  heap in use: %.2f MiB after %" PRId64 " frames, %.2f MiB at the end\n",
                static_cast<double>(early.heap) / MIB, early_frames,
                static_cast<double>(end.heap) / MIB);
    std::error_code ec;
    fs::remove_all(dir, ec);
    if (growth(early, end) > MIB) {
        std::fprintf(stderr, "hg-soak: memory grew by %.2f MiB\n",
                     static_cast<double>(growth(early, end)) / MIB);
        ok = false;
    }
    return ok ? 0 : 1;
}
