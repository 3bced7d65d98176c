// The keeping of races as the desktop does it, through hg-run --keep-races: two games at
// once, a game killed after its best lap, a settings directory that is full or odd. Each run
// is a real process on real files; the laps are flown by the pilot.
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "scratch_dir.h"
#include "shell/game_run.h"
#include "watch/pilot.h"
#include "watch/watch.h"

namespace {

namespace fs = std::filesystem;

const char* const BEST_LAP = "quorl008-best.hgr";
const char* const LAST_RACE = "quorl008-last.hgr";

// A lap flown by the pilot from S at tick 5, with Space let go for `coast` ticks in the
// middle of it (a slower lap); the race is left with Q and Space ten ticks after the goal
// line, and the game with Escape at `escape_at`.
struct Flight {
    std::string keys;       // the key timeline
    int32_t lap = 0;        // the lap's time
    int64_t goal_tick = 0;  // the tick in which the lap ended
    int64_t left_tick = 0;  // the tick from which Q and Space are held
    int64_t ticks = 0;      // the run's ticks, Escape included
};

Flight fly(int64_t coast, int64_t escape_at) {
    constexpr int64_t S_TICK = 5;
    constexpr int64_t COAST_FROM = 400;
    platform::MemoryFiles files;
    for (const char* f : {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}) {
        files.put(f, shipped_data_file(f));
    }
    Flight flight;
    flight.ticks = escape_at + 5;
    Game g;
    LapWatch laps;
    std::vector<uint8_t> held_before = {0xFF};
    platform::HeadlessOptions o;
    o.files = &files;
    o.ticks = flight.ticks;
    o.convert_pictures = false;  // the flight is its keys and its lap, not its pictures
    o.tick_input = [&](int64_t tick, std::vector<platform::KeyLine>* lines) {
        std::vector<uint8_t> held;
        if (tick >= escape_at) {
            held = {platform::vk::ESCAPE};
        } else if (tick >= S_TICK && tick < S_TICK + 3) {
            held = {'S'};
        } else if (flight.lap == 0 && tick > S_TICK + 3) {
            held = pilot_keys(g.records->player);
            if (tick >= COAST_FROM && tick < COAST_FROM + coast) {
                held.erase(held.begin());  // Space, the first of the pilot's keys
            }
        } else if (flight.lap != 0 && tick >= flight.left_tick && tick < flight.left_tick + 5) {
            held = {'Q', platform::vk::SPACE};
        }
        if (held != held_before) {
            flight.keys += std::to_string(tick);
            for (const uint8_t vk : held) {
                flight.keys += vk == platform::vk::SPACE    ? " SPACE"
                               : vk == platform::vk::UP     ? " UP"
                               : vk == platform::vk::DOWN   ? " DOWN"
                               : vk == platform::vk::ESCAPE ? " ESC"
                                                            : std::string(" ") + char(vk);
            }
            flight.keys += '\n';
            held_before = held;
        }
        lines->push_back({tick, false, held});
        return true;
    };
    platform::HeadlessPlatform plat(std::move(o));
    g.on_frame = [&](const Game& game, int32_t, int32_t) {
        if (const int32_t lap = laps.frame(game); lap > 0 && flight.lap == 0) {
            flight.lap = lap;
            flight.goal_tick = plat.tick();
            flight.left_tick = plat.tick() + 10;
        }
    };
    WinMain(g, plat);
    EXPECT_GT(flight.lap, 0) << "the pilot flew no lap";
    return flight;
}

class KeepingRuns : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(hg_run)) {
            GTEST_SKIP() << "hg-run was not built";
        }
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        top_ = fs::temp_directory_path() / ("hg-keeping-" + std::to_string(getpid()) + "-" + name);
        fs::remove_all(top_);
        fs::create_directories(top_ / "run");
        for (const char* f : {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}) {
            fs::copy_file(fs::path(HG_SOURCE_DIR) / "data" / f, top_ / "run" / f);
        }
    }
    void TearDown() override {
        if (mounted_) {
            umount((top_ / "small").c_str());
        }
        if (!top_.empty()) {
            fs::remove_all(top_);
        }
    }

    // The settings directory: a directory of top_ unless a test chose another one.
    fs::path settings_dir() const { return settings_.empty() ? top_ / "settings" : settings_; }

    // The command of one game that keeps its races: the flight's keys, the settings file
    // in the settings directory; extra options after them.
    std::string game(const Flight& f, const std::string& name, const std::string& extra) {
        std::ofstream(top_ / (name + ".keys")) << f.keys;
        return "'" + hg_run.string() + "' --dir '" + (top_ / "run").string() + "' --keys '" +
               (top_ / (name + ".keys")).string() + "' --ticks " + std::to_string(f.ticks) +
               " --settings '" + (settings_dir() / "quorl008.cfg").string() + "' --keep-races " +
               extra + " >'" + (top_ / (name + ".out")).string() + "' 2>'" +
               (top_ / (name + ".err")).string() + "'";
    }

    static int shell(const std::string& command) {
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The best lap the settings file holds, or 0 without one.
    int32_t saved_best() const {
        const std::string s = read_text(settings_dir() / "quorl008.cfg");
        if (s.size() < 12) {
            return 0;
        }
        const auto b = [&s](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(s[i])); };
        return static_cast<int32_t>(b(8) | b(9) << 8 | b(10) << 16 | b(11) << 24);
    }

    // The laps a kept recording gives when hg-run verifies it; empty when it does not
    // verify.
    std::vector<int32_t> laps_of(const fs::path& recording) {
        const fs::path out = top_ / "verify.out";
        const int rc =
            shell("'" + hg_run.string() + "' --dir '" + (top_ / "run").string() + "' --replay '" +
                  recording.string() + "' --verify --no-settings >'" + out.string() + "' 2>&1");
        const std::string text = read_text(out);
        EXPECT_EQ(rc, 0) << recording << ": " << text;
        // Lines "lap N: MS ms (...)".
        std::vector<int32_t> laps;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const size_t colon = line.find(": ");
            if (line.rfind("lap ", 0) == 0 && colon != std::string::npos) {
                laps.push_back(std::stoi(line.substr(colon + 2)));
            }
        }
        return laps;
    }

    fs::path top_;
    fs::path settings_;
    bool mounted_ = false;
};

// Two games at once in one settings directory, in real time: the first flies the better
// lap, the second a slower one while the first still runs. Whichever saves first, the
// settings end with the better lap and the best lap's recording is that lap's.
TEST_F(KeepingRuns, TwoGamesAtOnceEndWithTheBetterLapAndItsRecording) {
    const Flight fast = fly(0, 1150);
    const Flight slow = fly(60, 1250);
    ASSERT_LT(fast.lap, slow.lap);
    fs::create_directories(settings_dir());
    const int rc = shell("(" + game(fast, "fast", "--paced") + ") & fast=$!; sleep 0.5; " +
                         game(slow, "slow", "--paced") + "; slow=$?; wait $fast; " +
                         "exit $(( $? * 16 + slow ))");
    ASSERT_EQ(rc, 0) << read_text(top_ / "fast.err") << read_text(top_ / "slow.err");
    EXPECT_EQ(saved_best(), fast.lap);
    EXPECT_EQ(laps_of(settings_dir() / BEST_LAP), std::vector<int32_t>{fast.lap});
}

// A game ended with no shut-down at all (a crash, SIGKILL, power lost) just after its best
// lap, then a game with a slower lap: the first lap and its recording stay.
TEST_F(KeepingRuns, AGameKilledAfterItsBestLapKeepsTheLapAndItsRecording) {
    const Flight fast = fly(0, 1200);
    const Flight slow = fly(60, 1300);
    fs::create_directories(settings_dir());
    for (const int64_t abort_at : {fast.goal_tick + 1, fast.left_tick + 20}) {
        SCOPED_TRACE(abort_at == fast.goal_tick + 1 ? "in the race" : "on the title screen");
        fs::remove_all(settings_dir());
        fs::create_directories(settings_dir());
        ASSERT_EQ(shell(game(fast, "fast", "--abort-at " + std::to_string(abort_at))), 3)
            << read_text(top_ / "fast.err");
        ASSERT_EQ(shell(game(slow, "slow", "")), 0) << read_text(top_ / "slow.err");
        EXPECT_EQ(saved_best(), fast.lap);
        EXPECT_EQ(laps_of(settings_dir() / BEST_LAP), std::vector<int32_t>{fast.lap});
    }
}

// Where the best lap's recording cannot be written, the settings still keep the lap, one
// line says that its recording is lost, and no recording of another lap stays beside it.
class UnwritableRecordings : public KeepingRuns {
  protected:
    // The settings and the best lap's recording of an earlier, slower lap.
    void keep_a_slower_lap() {
        fs::create_directories(settings_dir());
        ASSERT_EQ(shell(game(slow_, "slow", "")), 0) << read_text(top_ / "slow.err");
        ASSERT_EQ(saved_best(), slow_.lap);
        stale_ = read_text(settings_dir() / BEST_LAP);
        ASSERT_FALSE(stale_.empty());
    }

    // The faster lap: kept in the settings without a recording, and reported.
    void fly_the_faster_lap() {
        ASSERT_EQ(shell(game(fast_, "fast", "")), 0) << read_text(top_ / "fast.err");
        EXPECT_EQ(saved_best(), fast_.lap);
        const std::string err = read_text(top_ / "fast.err");
        EXPECT_NE(err.find("quorl008-best.hgr: cannot be written"), std::string::npos) << err;
        const fs::path best = settings_dir() / BEST_LAP;
        if (fs::is_regular_file(best)) {
            EXPECT_EQ(laps_of(best), std::vector<int32_t>{fast_.lap});
        }
        EXPECT_FALSE(read_text(best) == stale_) << "the slower lap's recording stayed";
    }

    const Flight slow_ = fly(60, 1250);
    const Flight fast_ = fly(0, 1150);
    std::string stale_;
};

TEST_F(UnwritableRecordings, ABestLapsRecordingReplacedByADirectory) {
    keep_a_slower_lap();
    fs::remove(settings_dir() / BEST_LAP);
    fs::create_directories(settings_dir() / BEST_LAP / "inside");
    fly_the_faster_lap();
}

TEST_F(UnwritableRecordings, ASettingsDirectoryFullToItsLastFewKilobytes) {
    keep_a_slower_lap();
    // A file system of its own, 64 KiB, holding the settings and the slower lap's
    // recording, and filled but for one page.
    const fs::path small = top_ / "small";
    fs::create_directories(small);
    if (mount("hg-keeping", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    mounted_ = true;
    fs::copy_file(settings_dir() / "quorl008.cfg", small / "quorl008.cfg");
    fs::copy_file(settings_dir() / BEST_LAP, small / BEST_LAP);
    settings_ = small;
    {
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(1024, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               filler.flush()) {
        }
    }
    fs::resize_file(small / "filler", fs::file_size(small / "filler") - 4096);
    fly_the_faster_lap();
}

// The settings directory is a regular file: the settings go to the run directory, and the
// recordings, which cannot go anywhere, are reported.
TEST_F(KeepingRuns, ASettingsDirectoryThatIsAFileLosesTheRecordingsWithAMessage) {
    const Flight fast = fly(0, 1150);
    std::ofstream(top_ / "not-a-directory") << "a file";
    std::ofstream(top_ / "fast.keys") << fast.keys;
    ASSERT_EQ(shell("'" + hg_run.string() + "' --dir '" + (top_ / "run").string() + "' --keys '" +
                    (top_ / "fast.keys").string() + "' --ticks " + std::to_string(fast.ticks) +
                    " --settings-dir '" + (top_ / "not-a-directory").string() +
                    "' --keep-races 2>'" + (top_ / "fast.err").string() + "'"),
              0);
    const std::string err = read_text(top_ / "fast.err");
    EXPECT_NE(err.find("quorl008-best.hgr: cannot be written"), std::string::npos) << err;
    EXPECT_NE(err.find("quorl008-last.hgr: cannot be written"), std::string::npos) << err;
    settings_ = top_ / "run";
    EXPECT_EQ(saved_best(), fast.lap);
}

// What writes of the recordings left when they were killed (a temporary beside each) goes
// when the next game starts, as the settings' own temporaries go; other files stay, and so
// does a temporary younger than the game, which another game may be writing.
TEST_F(KeepingRuns, TheTemporariesOfKilledRecordingWritesGoAtTheNextStart) {
    fs::create_directories(settings_dir());
    const auto make = [this](const char* name, fs::file_time_type when) {
        std::ofstream(settings_dir() / name) << "left by a killed write";
        fs::last_write_time(settings_dir() / name, when);
    };
    const fs::file_time_type an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const fs::file_time_type in_an_hour = fs::file_time_type::clock::now() + std::chrono::hours(1);
    make("quorl008-best.hgr.Ab12Cd", an_hour_ago);
    make("quorl008-last.hgr.zZ9yY8", an_hour_ago);
    make("quorl008-best.hgr.Young1", in_an_hour);
    make("quorl008-best.hgr.notes.txt", an_hour_ago);
    make("quorl008-best.hgr.Ab12C", an_hour_ago);
    Flight idle;
    idle.keys = "0\n";
    idle.ticks = 5;
    ASSERT_EQ(shell(game(idle, "idle", "")), 0) << read_text(top_ / "idle.err");
    EXPECT_FALSE(fs::exists(settings_dir() / "quorl008-best.hgr.Ab12Cd"));
    EXPECT_FALSE(fs::exists(settings_dir() / "quorl008-last.hgr.zZ9yY8"));
    EXPECT_TRUE(fs::exists(settings_dir() / "quorl008-best.hgr.Young1"));
    EXPECT_TRUE(fs::exists(settings_dir() / "quorl008-best.hgr.notes.txt"));
    EXPECT_TRUE(fs::exists(settings_dir() / "quorl008-best.hgr.Ab12C"));
}

}  // namespace
