// Recordings: a run recorded at the platform seam plays back to the same frames, sound and
// state; playback finds the first tick where the game leaves the recording; a damaged or
// foreign file is refused; the best lap's recording follows the best lap.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/checksums.h"
#include "graphics/frame.h"
#include "platform/headless/headless.h"
#include "platform/memory_files.h"
#include "replay/playback.h"
#include "replay/recording.h"
#include "replay/view_hash.h"
#include "shell/game_run.h"
#include "watch/pilot.h"
#include "watch/watch.h"

namespace {

using platform::HeadlessOptions;
using replay::ReplayFile;

// What a run showed, frame by frame.
struct Outcome {
    std::vector<std::string> lines;  // trace lines
    std::vector<uint64_t> views;     // a hash of each frame's picture
    std::vector<uint8_t> sound;      // every block written to the wave device
};

// A trace line without its tick: the platform's count, in which an about box's ticks are
// counted too; playback counts the ticks the game was given.
std::string without_tick(const std::string& line) {
    const size_t at = line.find(" tick=");
    return line.substr(0, at) + line.substr(line.find(' ', at + 1));
}

class Replays : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* f : {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}) {
            files.put(f, shipped_data_file(f));
        }
    }

    // Plays the game on a headless backend, through the platform that wrap makes of it.
    Outcome play(HeadlessOptions o,
                 const std::function<platform::Platform&(platform::HeadlessPlatform&, Game&)>& wrap,
                 const std::function<void(const Game&, int32_t, int32_t, const TraceLog&)>& hook,
                 std::function<int64_t()> tick_of = nullptr) {
        o.files = &files;
        o.convert_pictures = false;  // the views are hashed from the game's frame buffer
        platform::HeadlessPlatform headless(std::move(o));
        Game g;
        platform::Platform& plat = wrap(headless, g);
        if (!tick_of) {
            tick_of = [&headless] { return headless.tick(); };
        }
        Outcome out;
        TraceLog log;
        g.trace = &log;
        int64_t frame = 0;
        g.on_frame = [&](const Game& game, int32_t mode, int32_t s_mode) {
            out.lines.push_back(
                without_tick(trace_line(game, frame++, tick_of(), mode, s_mode, log)));
            out.views.push_back(view_hash(game));
            hook(game, mode, s_mode, log);
            log = TraceLog();
        };
        WinMain(g, plat);
        out.sound = headless.wave_out().written();
        return out;
    }

    // A run recorded; the whole of it kept as the file's race.
    Outcome record(HeadlessOptions o, ReplayFile* file) {
        replay::Recorder recorder;
        std::unique_ptr<replay::RecordingPlatform> rec;
        Outcome out = play(
            std::move(o),
            [&](platform::HeadlessPlatform& h, Game&) -> platform::Platform& {
                rec = std::make_unique<replay::RecordingPlatform>(h, recorder);
                return *rec;
            },
            [&](const Game& g, int32_t mode, int32_t s_mode, const TraceLog& log) {
                recorder.frame(g, mode, s_mode, log);
            });
        recorder.data_hash(replay::data_files_hash(files));
        *file = recorder.file(0, recorder.tick());
        return out;
    }

    // then, when given, sees each frame after the playback's check.
    Outcome play_back(const ReplayFile& file, bool* diverged = nullptr, int64_t* at = nullptr,
                      const std::function<void(const Game&)>& then = nullptr) {
        std::unique_ptr<replay::PlaybackPlatform> back;
        HeadlessOptions o;
        o.ticks = -1;
        Outcome out = play(
            o,
            [&](platform::HeadlessPlatform& h, Game& g) -> platform::Platform& {
                back = std::make_unique<replay::PlaybackPlatform>(file, files, &h,
                                                                  replay::PlaybackOptions{});
                back->attach(g);
                return *back;
            },
            [&](const Game& g, int32_t mode, int32_t s_mode, const TraceLog& log) {
                back->frame(g, mode, s_mode, log);
                if (then) {
                    then(g);
                }
            },
            [&] { return back->tick(); });
        if (diverged != nullptr) {
            *diverged = back->diverged();
        }
        if (at != nullptr) {
            *at = back->tick();
        }
        EXPECT_TRUE(back->diverged() || back->finished()) << "the recording was not played out";
        return out;
    }

    static platform::KeyTimeline keys(const char* script) { return key_timeline(script); }

    platform::MemoryFiles files;
};

TEST_F(Replays, APlayedBackRunShowsAndSoundsAsItDid) {
    struct Case {
        const char* what;
        const char* keys;
        int64_t ticks;
        std::function<void(HeadlessOptions*)> platform;
    } cases[] = {
        {"the opening, the title and the demo", "", 1200, nullptr},
        {"a race left with Q and Space", "93 S\n95 SPACE\n300 SPACE UP\n400 Q SPACE\n405\n", 500,
         nullptr},
        {"the timer refused twice, then Retry", "", 200,
         [](HeadlessOptions* o) {
             o->timer_fail = 2;
             o->answer = platform::IDRETRY;
         }},
        {"no full screen: D gives the message; the about box; sound off",
         "20 D\n22\n24 D\n26\n40 F1\n42\n60 M\n62\n93 S\n95 SPACE\n", 300,
         [](HeadlessOptions* o) { o->no_fullscreen = true; }},
        {"no wave device, Escape at the title", "150 ESC\n", 300,
         [](HeadlessOptions* o) { o->no_audio_device = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessOptions o;
        o.ticks = c.ticks;
        o.keys = keys(c.keys);
        if (c.platform) {
            c.platform(&o);
        }
        ReplayFile file;
        const Outcome recorded = record(o, &file);
        // Through the file's bytes, as a reader of the file would have it.
        ReplayFile read;
        std::string why;
        const std::vector<uint8_t> bytes = replay::encode_replay(file);
        ASSERT_TRUE(replay::decode_replay(bytes.data(), bytes.size(), &read, &why)) << why;
        bool diverged = true;
        const Outcome played = play_back(read, &diverged);
        EXPECT_FALSE(diverged);
        EXPECT_EQ(played.lines, recorded.lines);
        EXPECT_EQ(played.views, recorded.views);
        EXPECT_EQ(played.sound, recorded.sound);
    }
}

// In real time the ticks before the race run as fast as they can, but the output has its
// turn now and then: an hour before the race must not hold its window, and Escape there
// stops the playback.
TEST_F(Replays, EscapeStopsARealTimePlaybackBeforeItsRace) {
    HeadlessOptions o;
    o.ticks = 600;
    ReplayFile file;
    record(o, &file);
    file.header.race_first_tick = 590;
    HeadlessOptions out;
    out.ticks = -1;
    out.keys = keys("1 ESC\n");
    out.files = &files;
    platform::HeadlessPlatform output(std::move(out));
    replay::PlaybackPlatform back(file, files, &output, {.real_time = true});
    Game g;
    TraceLog log;
    g.trace = &log;
    g.on_frame = [&](const Game& game, int32_t mode, int32_t s_mode) {
        back.frame(game, mode, s_mode, log);
        log = TraceLog();
    };
    WinMain(g, back);
    EXPECT_TRUE(back.stopped());
    EXPECT_LT(back.tick(), 590);
}

TEST_F(Replays, ARecordingPlayedTwiceShowsTheSameFrames) {
    HeadlessOptions o;
    o.ticks = 300;
    o.keys = keys("93 S\n95 SPACE\n200 SPACE DOWN\n");
    ReplayFile file;
    record(o, &file);
    EXPECT_EQ(play_back(file).views, play_back(file).views);
}

// A replay file whose check sum is made again after a change, as a forger would.
std::vector<uint8_t> resealed(std::vector<uint8_t> bytes) {
    bytes.resize(bytes.size() - 4);
    const uint32_t crc = crc32(bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    }
    return bytes;
}

TEST_F(Replays, ADamagedOrForeignFileIsRefused) {
    files.settings = std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0xFA, 0x45, 1, 0};
    HeadlessOptions o;
    o.ticks = 120;
    o.keys = keys("93 S\n");
    ReplayFile file;
    record(o, &file);
    file.header.race_first_tick = 95;
    file.header.race_last_tick = 119;
    const std::vector<uint8_t> good = replay::encode_replay(file);
    ReplayFile read;
    std::string why;
    ASSERT_TRUE(replay::decode_replay(good.data(), good.size(), &read, &why)) << why;
    EXPECT_EQ(read.header.race_first_tick, 95);
    EXPECT_EQ(read.header.settings, *files.settings);
    EXPECT_EQ(read.events, file.events);
    // Cut at every length, and every byte changed: refused, each with a reason.
    for (size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(replay::decode_replay(good.data(), n, &read, &why)) << n;
        EXPECT_FALSE(why.empty());
    }
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> bad = good;
        bad[i] ^= 0x20;
        EXPECT_FALSE(replay::decode_replay(bad.data(), bad.size(), &read, &why)) << i;
    }
    // Header fields that are wrong even with a good check sum. Byte offsets: magic 0..7,
    // version 8..9, build length 10, then the build, and the fields after it: the data hash,
    // the settings (here 12 bytes), the race's ticks, the ticks, the final hash, the best lap,
    // the start-up's length, the snapshot's (here none), the events' length.
    const size_t after_build = 11 + good[10];
    const size_t race_at = after_build + 9 + 12;
    const size_t event_bytes = race_at + 16 + 8 + 8 + 4 + 4 + 4;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> change;
        const char* reason;
    } cases[] = {
        {"another magic", [](std::vector<uint8_t>* b) { (*b)[0] = 'X'; }, "not a replay file"},
        {"the first version", [](std::vector<uint8_t>* b) { (*b)[8] = 1; }, "format version 1,"},
        {"a settings length past the file",
         [&](std::vector<uint8_t>* b) { (*b)[after_build + 8] = 200; }, "settings"},
        {"a race after the last tick", [&](std::vector<uint8_t>* b) { (*b)[race_at + 8] = 0x7F; },
         "race"},
        {"a start-up longer than the events",
         [&](std::vector<uint8_t>* b) { (*b)[event_bytes - 8 + 3] = 0x40; }, "start-up"},
        {"a snapshot past the file",
         [&](std::vector<uint8_t>* b) { (*b)[event_bytes - 4 + 3] = 0x40; }, "snapshot"},
        {"more event bytes than the file has",
         [&](std::vector<uint8_t>* b) { (*b)[event_bytes + 3] = 0x40; }, "cut short"},
        {"bytes after its parts", [](std::vector<uint8_t>* b) { b->insert(b->end() - 4, 7); },
         "longer than its parts"},
        {"a count of done bits whose bytes round to none, without them",
         [&](std::vector<uint8_t>* b) {
             const size_t done_bits = event_bytes + 4;
             const size_t events =
                 uint32_t{(*b)[event_bytes]} | uint32_t{(*b)[event_bytes + 1]} << 8 |
                 uint32_t{(*b)[event_bytes + 2]} << 16 | uint32_t{(*b)[event_bytes + 3]} << 24;
             std::fill_n(b->begin() + static_cast<ptrdiff_t>(done_bits), 8, 0xFF);
             b->erase(b->begin() + static_cast<ptrdiff_t>(done_bits + 8 + events), b->end() - 4);
         },
         "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        c.change(&bad);
        bad = resealed(bad);
        EXPECT_FALSE(replay::decode_replay(bad.data(), bad.size(), &read, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST_F(Replays, PlaybackNamesTheFirstTickWhereTheGameLeavesTheRecording) {
    HeadlessOptions o;
    o.ticks = 400;
    o.keys = keys("93 S\n95 SPACE\n");
    ReplayFile file;
    record(o, &file);
    // The first clock reading of tick 200 moves on by a millisecond more: the race clock and
    // the craft's motion follow it, and the next check sees that.
    replay::EventReader r(&file.events);
    int64_t tick = -1;
    size_t clock_at = 0;
    while (clock_at == 0 && !r.at_end()) {
        const size_t at = r.position();
        const uint8_t tag = r.skip_event();
        if (tag == static_cast<uint8_t>(replay::Tag::Timer)) {
            ++tick;
        } else if (tag == static_cast<uint8_t>(replay::Tag::Clock) && tick >= 200) {
            clock_at = at;
        }
    }
    ASSERT_NE(clock_at, 0u);
    uint8_t& difference = file.events[clock_at + 1];
    ASSERT_LT(difference, 0x7E);  // one byte, and room for one more millisecond
    difference = static_cast<uint8_t>(difference + 2);
    ::testing::internal::CaptureStderr();
    bool diverged = false;
    int64_t stopped_at = 0;
    play_back(file, &diverged, &stopped_at);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(diverged);
    EXPECT_EQ(err.rfind("replay: diverges at tick ", 0), 0u) << err;
    EXPECT_NE(err.find("state hash"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // Found at the first check after the change.
    EXPECT_GE(stopped_at, 200);
    EXPECT_LT(stopped_at, 200 + replay::CHECK_EVERY_TICKS);
}

// The keeping of races as the desktop does it (play_keeping_races), in memory: S at the
// title, then the pilot until tick `leave` (letting go of Space for `coast` ticks from tick
// 400: a slower lap), Q and Space, and Escape (or Escape in the race, with quit_in_race); E
// and Space for five ticks from `forget_at` unless it is -1. `meanwhile`, when given, sees
// every tick first, as another game would.
class KeptRaces : public Replays {
  protected:
    void run(int64_t leave, int64_t forget_at,
             const std::function<void(int64_t)>& meanwhile = nullptr) {
        const PLAYERWORK* player = nullptr;
        HeadlessOptions o;
        o.files = &files;
        o.ticks = leave + 120;
        o.convert_pictures = false;  // what is kept is the files, not the pictures
        o.tick_input = [this, &player, leave, forget_at, &meanwhile](
                           int64_t tick, std::vector<platform::KeyLine>* lines) {
            if (meanwhile) {
                meanwhile(tick);
            }
            std::vector<uint8_t> held;
            if (forget_at >= 0 && tick >= forget_at && tick < forget_at + 5) {
                held = {'E', platform::vk::SPACE};
            } else if (tick >= 100 && tick < 103) {
                held = {'S'};
            } else if (tick >= 103 && tick < leave) {
                held = pilot_keys(*player);
                if (tick >= 400 && tick < 400 + coast) {
                    held.erase(held.begin());  // Space, the first of the pilot's keys
                }
            } else if (tick >= leave && quit_in_race) {
                held = {platform::vk::ESCAPE};
            } else if (tick >= leave && tick < leave + 5) {
                held = {'Q', platform::vk::SPACE};
            } else if (tick >= leave + 110) {
                held = {platform::vk::ESCAPE};
            }
            lines->push_back({tick, false, held});
            return true;
        };
        platform::HeadlessPlatform headless(std::move(o));
        replay::play_keeping_races(headless,
                                   [&player](const Game& g) { player = &g.records->player; });
    }

    bool quit_in_race = false;
    int64_t coast = 0;

    void save_best(int32_t best) {
        for (int i = 0; i < 4; ++i) {
            files.settings->at(8 + i) =
                static_cast<uint8_t>(static_cast<uint32_t>(best) >> (8 * i));
        }
    }

    int32_t saved_best() const {
        const std::vector<uint8_t>& s = *files.settings;
        return static_cast<int32_t>(s[8] | s[9] << 8 | s[10] << 16 | s[11] << 24);
    }

    // The lap times a recording gives when it is played back.
    std::vector<int32_t> laps_of(const std::vector<uint8_t>& bytes) {
        ReplayFile file;
        std::string why;
        EXPECT_TRUE(replay::decode_replay(bytes.data(), bytes.size(), &file, &why)) << why;
        std::vector<int32_t> laps;
        LapWatch watch;
        bool diverged = true;
        play_back(file, &diverged, nullptr, [&](const Game& g) {
            if (const int32_t lap = watch.frame(g); lap > 0) {
                laps.push_back(lap);
            }
        });
        EXPECT_FALSE(diverged);
        return laps;
    }

    std::vector<uint8_t> kept(const char* name) { return files.beside[name]; }
    static constexpr const char* BEST_LAP = replay::RaceKeeper::BEST_LAP;
    static constexpr const char* LAST_RACE = replay::RaceKeeper::LAST_RACE;
};

// A lap flown: it is saved when it ends, with the recording of its race up to there; the
// race, left later, is kept as the last race. Both give the lap the settings keep.
TEST_F(KeptRaces, ABestLapIsSavedWithItsRecordingWhenItEnds) {
    int32_t saved_meanwhile = NO_BEST_LAP;
    bool recording_meanwhile = false;
    run(1300, -1, [&](int64_t tick) {
        if (tick == 1250) {
            saved_meanwhile = files.settings ? saved_best() : NO_BEST_LAP;
            recording_meanwhile = files.beside.contains(BEST_LAP);
        }
    });
    ASSERT_LT(saved_best(), NO_BEST_LAP);
    EXPECT_EQ(saved_meanwhile, saved_best());
    EXPECT_TRUE(recording_meanwhile);
    ASSERT_TRUE(files.beside.contains(BEST_LAP));
    ASSERT_TRUE(files.beside.contains(LAST_RACE));
    EXPECT_EQ(laps_of(kept(BEST_LAP)), std::vector<int32_t>{saved_best()});
    EXPECT_EQ(laps_of(kept(LAST_RACE)), std::vector<int32_t>{saved_best()});
}

// A race left before the start line: a new last race, the best lap's stays.
TEST_F(KeptRaces, ARaceWithoutALapIsTheLastRaceOnly) {
    run(1300, -1);
    const std::vector<uint8_t> best = kept(BEST_LAP);
    run(180, -1);
    EXPECT_EQ(kept(BEST_LAP), best);
    EXPECT_NE(kept(LAST_RACE), best);
    EXPECT_TRUE(laps_of(kept(LAST_RACE)).empty());
}

// The settings cannot be written: nothing is kept, and nothing breaks.
TEST_F(KeptRaces, UnwritableSettingsKeepNothingAndBreakNothing) {
    run(1300, -1);
    const std::vector<uint8_t> best = kept(BEST_LAP);
    const std::vector<uint8_t> last = kept(LAST_RACE);
    files.settings_writable = false;
    ::testing::internal::CaptureStderr();
    run(1400, -1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(kept(BEST_LAP), best);
    EXPECT_EQ(kept(LAST_RACE), last);
    EXPECT_NE(err.find("quorl008-last.hgr: cannot be written"), std::string::npos) << err;
}

// E and Space forget the best lap, and its recording goes with it.
TEST_F(KeptRaces, ForgettingTheBestLapRemovesItsRecording) {
    run(1300, -1);
    ASSERT_TRUE(files.beside.contains(BEST_LAP));
    run(180, 95);
    EXPECT_FALSE(files.beside.contains(BEST_LAP));
    EXPECT_EQ(saved_best(), NO_BEST_LAP);
}

// Forgotten in the middle of a race, after a lap has been flown: the next lap of that race
// is the best, however slow, and its race is kept for it.
TEST_F(KeptRaces, AfterTheBestLapIsForgottenInARaceItsNextLapIsTheBest) {
    run(1300, -1);
    ASSERT_LT(saved_best(), NO_BEST_LAP);
    run(1400, 150);
    ASSERT_LT(saved_best(), NO_BEST_LAP);
    ASSERT_TRUE(files.beside.contains(BEST_LAP));
    EXPECT_EQ(laps_of(kept(BEST_LAP)), std::vector<int32_t>{saved_best()});
}

// A game that started without a best lap, while another one saves a better lap and its
// race: that race stays the best lap's, and so does the better lap.
TEST_F(KeptRaces, ABetterLapAnotherGameSavedKeepsItsOwnRecording) {
    run(1300, -1);
    const int32_t ours = saved_best();
    save_best(NO_BEST_LAP);
    const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
    run(1400, -1, [&](int64_t tick) {
        if (tick == 200) {
            save_best(ours - 1000);
            files.beside[BEST_LAP] = theirs;
        }
    });
    EXPECT_EQ(saved_best(), ours - 1000);
    EXPECT_EQ(kept(BEST_LAP), theirs);
}

// The best lap's recording is written before the settings: a game that ended between the
// two leaves a recording of a faster lap than the settings hold, and the next write of the
// settings takes that lap, so that a slower lap does not replace its recording.
TEST_F(KeptRaces, ARecordingAheadOfTheSettingsGivesThemItsLap) {
    run(1300, -1);
    const int32_t lap = saved_best();
    const std::vector<uint8_t> recording = kept(BEST_LAP);
    save_best(NO_BEST_LAP);
    coast = 60;
    run(1400, -1);
    ASSERT_EQ(laps_of(kept(LAST_RACE)).size(), 1u);
    ASSERT_GT(laps_of(kept(LAST_RACE))[0], lap);
    EXPECT_EQ(saved_best(), lap);
    EXPECT_EQ(kept(BEST_LAP), recording);
}

// A race that goes on and on is kept from the start of a later lap once its events pass
// the keeper's limit: two laps, with a limit the first lap passes, and Escape as the second
// ends.
TEST_F(KeptRaces, AVeryLongRaceIsKeptFromTheStartOfALaterLap) {
    const PLAYERWORK* player = nullptr;
    std::vector<int32_t> laps;
    HeadlessOptions o;
    o.files = &files;
    o.ticks = 2500;
    o.tick_input = [&](int64_t tick, std::vector<platform::KeyLine>* lines) {
        std::vector<uint8_t> held;
        if (tick >= 100 && tick < 103) {
            held = {'S'};
        } else if (laps.size() == 2) {
            held = {platform::vk::ESCAPE};
        } else if (tick >= 103) {
            held = pilot_keys(*player);
        }
        lines->push_back({tick, false, held});
        return true;
    };
    platform::HeadlessPlatform headless(std::move(o));
    replay::Recorder recorder;
    replay::RecordingPlatform plat(headless, recorder);
    Game g;
    replay::RaceKeeper keeper(g, recorder, plat, files, 4000);
    TraceLog log;
    g.trace = &log;
    LapWatch watch;
    g.on_frame = [&](const Game& game, int32_t mode, int32_t s_mode) {
        player = &game.records->player;
        recorder.frame(game, mode, s_mode, log);
        keeper.frame(game, mode, s_mode);
        if (const int32_t lap = watch.frame(game); lap > 0) {
            laps.push_back(lap);
        }
        log = TraceLog();
    };
    WinMain(g, plat);
    keeper.finish();
    ASSERT_EQ(laps.size(), 2u);
    // The last race holds the second lap only: it was kept from the second lap's start.
    EXPECT_EQ(laps_of(kept(LAST_RACE)), std::vector<int32_t>{laps[1]});
    // The best lap's recording holds its lap, from wherever its race was kept.
    EXPECT_EQ(laps_of(kept(BEST_LAP)), std::vector<int32_t>{saved_best()});
}

// With room for one recording only, the best lap's goes before the last race's.
TEST_F(KeptRaces, TheBestLapsRecordingGoesFirstWhereThereIsRoomForOne) {
    files.beside_room = 1;
    run(1300, -1);
    ASSERT_LT(saved_best(), NO_BEST_LAP);
    ASSERT_TRUE(files.beside.contains(BEST_LAP));
    EXPECT_FALSE(files.beside.contains(LAST_RACE));
}

// Ended in the race after its lap (Escape, the close button): the lap was saved as it ended,
// and the race is kept as it stands.
TEST_F(KeptRaces, ARunEndedInTheRaceKeepsItsBestLapAndTheRace) {
    quit_in_race = true;
    run(1300, -1);
    ASSERT_LT(saved_best(), NO_BEST_LAP);
    ASSERT_TRUE(files.beside.contains(BEST_LAP));
    EXPECT_EQ(laps_of(kept(BEST_LAP)), std::vector<int32_t>{saved_best()});
    EXPECT_EQ(laps_of(kept(LAST_RACE)), std::vector<int32_t>{saved_best()});
}

}  // namespace
