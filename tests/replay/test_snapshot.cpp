// Kept races play from a snapshot of the game: a race late in a long run, and a second race
// after D and M were pressed between the two, each played back from its kept recording,
// show every frame, every trace line and every audio byte as the run did, also where the
// frame buffer holds noise when the snapshot is restored. A snapshot that holds a value the
// game never has is refused, however well it is sealed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/frame.h"
#include "platform/headless/headless.h"
#include "replay/booted_state.h"
#include "replay/playback.h"
#include "replay/recording.h"
#include "replay/snapshot.h"
#include "replay/view_hash.h"
#include "shell/game_run.h"
#include "watch/pilot.h"
#include "watch/watch.h"

namespace {

using replay::ReplayFile;

// A trace line without its frame number: playback counts its frames from its own first.
std::string without_frame(const std::string& line) {
    return line.substr(line.find(' ') + 1);
}

// What a run showed and played, tick by tick.
struct Shown {
    std::map<int64_t, std::vector<std::string>> lines;  // by tick, the frames' trace lines
    std::map<int64_t, std::vector<uint64_t>> views;     // by tick, the frames' pictures
    std::map<int64_t, size_t> audio_end;  // by tick, the audio bytes written by its end
    std::vector<uint8_t> audio;
    int32_t window_width = 0;  // the output's client area at the end
};

class KeptRaceSnapshots : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}) {
            files.put(f, shipped_data_file(f));
        }
    }

    // The run: the opening, the title and a whole demo, then a race with a lap from tick
    // 1200, left with Q and Space; D, M and M again on the title screen; a second race from
    // tick 2400, with M held as it begins and again three ticks later (the sound switched
    // off and on, whose effect is in the ring as the snapshot is taken); Escape at 3550. The
    // first race's recording is taken as it is kept.
    void run_two_races() {
        const PLAYERWORK* player = nullptr;
        platform::HeadlessOptions o;
        o.files = &files;
        o.ticks = 3600;
        o.tick_input = [&](int64_t tick, std::vector<platform::KeyLine>* lines) {
            if (tick == 2380) {
                first_race = files.beside[replay::RaceKeeper::LAST_RACE];
            }
            std::vector<uint8_t> held;
            const auto racing = [tick](int64_t from) {
                return tick >= from + 3 && tick < from + 1100;
            };
            if ((tick >= 1200 && tick < 1203) || (tick >= 2400 && tick < 2403)) {
                held = {'S'};
            } else if (racing(1200) || racing(2400)) {
                held = pilot_keys(*player);
                if ((tick >= 2403 && tick < 2405) || (tick >= 2406 && tick < 2408)) {
                    held.push_back('M');
                }
            } else if ((tick >= 2300 && tick < 2305) || (tick >= 3500 && tick < 3505)) {
                held = {'Q', platform::vk::SPACE};
            } else if (tick >= 2320 && tick < 2322) {
                held = {'D'};
            } else if ((tick >= 2340 && tick < 2342) || (tick >= 2360 && tick < 2362)) {
                held = {'M'};
            } else if (tick >= 3550) {
                held = {platform::vk::ESCAPE};
            }
            lines->push_back({tick, false, held});
            return true;
        };
        platform::HeadlessPlatform headless(std::move(o));
        int64_t frame = 0;
        replay::play_keeping_races(
            headless, [&](const Game& g, int32_t mode, int32_t s_mode, const TraceLog& log) {
                player = &g.records->player;
                const int64_t tick = headless.tick();
                run.lines[tick].push_back(
                    without_frame(trace_line(g, frame++, tick, mode, s_mode, log)));
                run.views[tick].push_back(view_hash(g));
                run.audio_end[tick] = headless.wave_out().written().size();
            });
        run.audio = headless.wave_out().written();
    }

    // Plays a kept recording back, its frame buffer filled with noise just before the
    // snapshot is restored.
    Shown play_back(const std::vector<uint8_t>& bytes, bool* verified) {
        ReplayFile file;
        std::string why;
        EXPECT_TRUE(replay::decode_replay(bytes.data(), bytes.size(), &file, &why)) << why;
        platform::HeadlessOptions o;
        o.ticks = -1;
        o.files = &files;
        platform::HeadlessPlatform output(std::move(o));
        replay::PlaybackPlatform back(file, files, &output, {});
        // Between the playback and the game, a platform that lets the test act just before
        // the first message is asked for: the moment the snapshot is restored.
        replay::Recorder unused;
        replay::RecordingPlatform before_restore(back, unused);
        Game g;
        bool first = true;
        before_restore.on_between_messages([&] {
            if (first) {
                uint32_t x = 12345;
                WGBITMAP& fb = g.wgbtmsi;
                for (int32_t y = 0; y < picture_height(&fb); ++y) {
                    uint8_t* row = pixel_address(&fb, 0, y).p;
                    for (int32_t i = 0; i < fb.bwide; ++i) {
                        x = x * 1103515245u + 12345u;
                        row[i] = static_cast<uint8_t>(x >> 16);
                    }
                }
            }
            first = false;
        });
        Shown shown;
        TraceLog log;
        int64_t frame = 0;
        replay::follow_playback(g, back, log, [&](const Game& game, int32_t mode, int32_t s_mode) {
            const int64_t tick = back.tick();
            shown.lines[tick].push_back(
                without_frame(trace_line(game, frame++, tick, mode, s_mode, log)));
            shown.views[tick].push_back(view_hash(game));
        });
        WinMain(g, before_restore);
        *verified = back.finished() && !back.diverged();
        shown.audio = output.wave_out().written();
        shown.window_width = output.window_rect().right - output.window_rect().left;
        return shown;
    }

    // The kept race shows, tick for tick, what the run showed, and plays what it played.
    Shown expect_as_the_run(const std::vector<uint8_t>& bytes) {
        bool verified = false;
        const Shown kept = play_back(bytes, &verified);
        EXPECT_TRUE(verified);
        EXPECT_FALSE(kept.lines.empty());
        if (kept.lines.empty()) {
            return kept;
        }
        const int64_t first = kept.lines.begin()->first;
        const int64_t last = kept.lines.rbegin()->first;
        for (int64_t t = first; t <= last; ++t) {
            EXPECT_EQ(kept.lines.at(t), run.lines.at(t)) << "tick " << t;
            EXPECT_EQ(kept.views.at(t), run.views.at(t)) << "tick " << t;
            if (kept.lines.at(t) != run.lines.at(t) || kept.views.at(t) != run.views.at(t)) {
                return kept;
            }
        }
        // The playback's device had the start-up's two blocks of silence first.
        const size_t from = run.audio_end.at(first - 1);
        const size_t to = run.audio_end.at(last);
        EXPECT_EQ(kept.audio.size(), 2 * platform::WaveOut::BLOCK_BYTES + (to - from));
        EXPECT_TRUE(kept.audio.size() == 2 * platform::WaveOut::BLOCK_BYTES + (to - from) &&
                    std::equal(run.audio.begin() + static_cast<ptrdiff_t>(from),
                               run.audio.begin() + static_cast<ptrdiff_t>(to),
                               kept.audio.begin() + 2 * platform::WaveOut::BLOCK_BYTES));
        // The race from the tick after its first raced tick: the snapshot is taken at the
        // end of the first tick whose last frame ran the race.
        EXPECT_NE(run.lines.at(first - 1).back().find(" mode=3 s_mode=1 "), std::string::npos);
        EXPECT_EQ(run.lines.at(first - 2).back().find(" mode=3 s_mode=1 "), std::string::npos);
        return kept;
    }

    platform::MemoryFiles files;
    Shown run;
    std::vector<uint8_t> first_race;
};

// Each of the run's recordings, played back: the first race as it was kept, the best lap's
// and the last race's.
TEST_F(KeptRaceSnapshots, EachKeptRacePlaysAsTheRunPlayedItWithNoiseInTheFrameBuffer) {
    run_two_races();
    // D between the races: the second is in the doubled window, and so is its output.
    const struct {
        const char* name;
        const std::vector<uint8_t>& kept;
        bool doubled_window;
    } rows[] = {
        {"the first race", first_race, false},
        {"the best lap", files.beside[replay::RaceKeeper::BEST_LAP], false},
        {"the second race", files.beside[replay::RaceKeeper::LAST_RACE], true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.kept.empty());
        const Shown shown = expect_as_the_run(row.kept);
        // Each holds its race, not the run before it.
        EXPECT_LT(row.kept.size(), 12000u);
        if (row.doubled_window) {
            EXPECT_EQ(shown.window_width, 640);
        }
    }
}

// ---------------------------------------------------------------- damaged snapshots

// Where a field lies in the state: the first byte that changes when it is set to a value
// whose bytes are all non-zero.
size_t state_offset(const std::function<void(Game&)>& set) {
    Game g;
    g.records = std::make_unique<WorkRecords>();
    g.records->sound.hgm_ringbuff = std::make_unique<uint8_t[]>(RING_BYTES);
    const std::vector<uint8_t> before = replay::take_state(g);
    set(g);
    const std::vector<uint8_t> after = replay::take_state(g);
    size_t at = 0;
    while (at < before.size() && before[at] == after[at]) {
        ++at;
    }
    return at;
}

template <typename T>
void put_at(std::vector<uint8_t>* state, size_t at, T value) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // the machines of the tests are little-endian
    std::copy(bytes, bytes + sizeof(T), state->begin() + static_cast<ptrdiff_t>(at));
}

class DamagedSnapshots : public KeptRaceSnapshots {
  protected:
    // A short race kept: S at tick 10, Q and Space at tick 60, Escape at tick 80.
    void SetUp() override {
        KeptRaceSnapshots::SetUp();
        platform::HeadlessOptions o;
        o.files = &files;
        o.ticks = 100;
        o.keys = key_timeline("10 S\n13 SPACE\n60 Q SPACE\n65\n80 ESC\n");
        platform::HeadlessPlatform headless(std::move(o));
        replay::play_keeping_races(headless);
        std::string why;
        const std::vector<uint8_t>& bytes = files.beside[replay::RaceKeeper::LAST_RACE];
        ASSERT_TRUE(replay::decode_replay(bytes.data(), bytes.size(), &good, &why)) << why;
        booted = booted_state(files);
        ASSERT_TRUE(replay::decode_snapshot(good.snapshot, booted, &snapshot, &why)) << why;
    }

    // Plays the file with the snapshot sealed again as a forger would seal it; what the
    // playback said.
    std::string play_sealed(const replay::Snapshot& s, bool* diverged) {
        ReplayFile file = good;
        file.snapshot = replay::encode_snapshot(s, booted);
        const std::vector<uint8_t> bytes = replay::encode_replay(file);
        ReplayFile read;
        std::string why;
        EXPECT_TRUE(replay::decode_replay(bytes.data(), bytes.size(), &read, &why)) << why;
        replay::PlaybackPlatform back(read, files, nullptr, {});
        Game g;
        TraceLog log;
        replay::follow_playback(g, back, log);
        ::testing::internal::CaptureStderr();
        WinMain(g, back);
        *diverged = back.diverged();
        return ::testing::internal::GetCapturedStderr();
    }

    ReplayFile good;
    std::vector<uint8_t> booted;
    replay::Snapshot snapshot;
};

TEST_F(DamagedSnapshots, AValueTheGameNeverHasIsRefusedAndNamed) {
    bool diverged = true;
    EXPECT_EQ(play_sealed(snapshot, &diverged), "");
    EXPECT_FALSE(diverged);
    const auto offset = [](auto set) { return state_offset(set); };
    struct Case {
        const char* what;
        std::function<void(replay::Snapshot*)> damage;
        const char* message;
    } cases[] = {
        {"a mode past the table",
         [&](replay::Snapshot* s) {
             put_at<int32_t>(&s->state, offset([](Game& g) { g.mode = 0x01010101; }), 7);
         },
         "mode is 7, outside 0..3"},
        {"a display row past the table",
         [&](replay::Snapshot* s) {
             put_at<int32_t>(&s->state, offset([](Game& g) { g.d_mode = 0x01010101; }), 6);
         },
         "d_mode is 6"},
        {"a ring block past the ring",
         [&](replay::Snapshot* s) {
             put_at<int32_t>(&s->state,
                             offset([](Game& g) { g.records->sound.blk_cont = 0x01010101; }), 64);
         },
         "blk_cont is 64, outside 0..63"},
        {"a first slot past the slots",
         [&](replay::Snapshot* s) {
             put_at<int32_t>(&s->state, offset([](Game& g) { g.records->ring.slot0 = 0x01010101; }),
                             -1);
         },
         "slot0 is -1"},
        {"a bend past the shapes",
         [&](replay::Snapshot* s) {
             put_at<int32_t>(&s->state,
                             offset([](Game& g) { g.records->ring.rwchip[77].hring = 0x01010101; }),
                             5);
         },
         "a slot's hring is 5"},
        {"a backdrop row beyond the backdrop",
         [&](replay::Snapshot* s) {
             put_at<double>(&s->state,
                            offset([](Game& g) { g.records->player.backfacey = -1.0 / 3.0; }),
                            1e300);
         },
         "backfacey is 1.0000000000000001e+300"},
        {"a speed that is not a number",
         [&](replay::Snapshot* s) {
             put_at<double>(&s->state, offset([](Game& g) { g.records->player.s_v = -1.0 / 3.0; }),
                            NAN);
         },
         "s_v is nan"},
        {"an instrument beyond the music text",
         [&](replay::Snapshot* s) {
             put_at<int32_t>(&s->state,
                             offset([](Game& g) { g.records->sound.bgm.inst[3].p = 0x01010101; }),
                             1 << 30);
         },
         "an instrument's position is 1073741824"},
        {"a typed word without its end",
         [&](replay::Snapshot* s) {
             const size_t at = offset([](Game& g) { g.meas_word[7] = 1; });
             s->state[at] = 'Z';
         },
         "meas_word's last byte"},
        {"the start-up of another game", [](replay::Snapshot* s) { s->startup_hash ^= 1; },
         "the start-up did not build what its snapshot was taken on"},
        {"a tick after the file's last", [&](replay::Snapshot* s) { s->tick = good.header.ticks; },
         "its snapshot is taken after its last tick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replay::Snapshot s = snapshot;
        c.damage(&s);
        const std::string err = play_sealed(s, &diverged);
        EXPECT_TRUE(diverged);
        EXPECT_EQ(err.rfind("replay: diverges at tick ", 0), 0u) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// The snapshot's own bytes: cut, longer, damaged in its packing, a state of another length,
// a state its full state hash does not cover.
TEST_F(DamagedSnapshots, DamagedBytesAreRefused) {
    // The head: tick, state hash, clock, the held keys and the trace's events with their
    // counts, music hits, start-up hash, course steps; then the full state hash and the
    // state's length.
    const size_t head =
        8 + 8 + 4 + 2 +
        static_cast<size_t>(std::count(snapshot.held.begin(), snapshot.held.end(), true)) + 2 +
        snapshot.trace.events.size() + 4 + 8 + 4;
    const auto with_state = [&](const std::function<void(replay::Snapshot*)>& change) {
        replay::Snapshot changed = snapshot;
        change(&changed);
        std::vector<uint8_t> b = replay::encode_snapshot(changed, booted);
        std::copy_n(good.snapshot.begin() + static_cast<ptrdiff_t>(head), 8,
                    b.begin() + static_cast<ptrdiff_t>(head));
        return b;
    };
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> make;
        const char* reason;
    } cases[] = {
        {"cut in its head",
         [&] { return std::vector<uint8_t>(good.snapshot.begin(), good.snapshot.begin() + 30); },
         "cut short"},
        {"cut in its state",
         [&] { return std::vector<uint8_t>(good.snapshot.begin(), good.snapshot.end() - 1); },
         "state is damaged"},
        {"a byte more",
         [&] {
             std::vector<uint8_t> b = good.snapshot;
             b.push_back(0);
             return b;
         },
         "state is damaged"},
        {"a state of another length",
         [&] {
             std::vector<uint8_t> b = good.snapshot;
             b[head + 8] ^= 1;
             return b;
         },
         "another game's state"},
        {"a state byte changed under the old full state hash",
         [&] { return with_state([](replay::Snapshot* c) { c->state[1000] ^= 1; }); },
         "does not hold the state it was taken with"},
        {"the clock reading changed under the old full state hash",
         [&] { return with_state([](replay::Snapshot* c) { c->last_clock += 1; }); },
         "does not hold the state it was taken with"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        replay::Snapshot s;
        std::string why;
        EXPECT_FALSE(replay::decode_snapshot(c.make(), booted, &s, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

}  // namespace
