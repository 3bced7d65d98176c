// The settings file on disk is never lost: a copy that cannot be used is left alone, a link
// is written through, a copy that cannot be brought up to date no longer shadows the newer
// one, two games' writes keep the better best lap, and killed writes are cleaned up.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/posix_files.h"
#include "scratch_dir.h"
#include "shell/config.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Twelve settings bytes with this best lap.
Bytes with_best(int32_t best) {
    Bytes b = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        b[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(best) >> (8 * i));
    }
    return b;
}

class PosixSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        base = fresh_test_dir("settings");
        fs::create_directories(run_dir());
        fs::create_directories(settings_dir());
    }
    void TearDown() override { fs::remove_all(base); }

    fs::path run_dir() const { return base / "run"; }
    fs::path settings_dir() const { return base / "settings"; }
    fs::path run_copy() const { return run_dir() / CONFIGFILE; }
    fs::path settings_copy() const { return settings_dir() / CONFIGFILE; }

    platform::PosixFiles files() const {
        return platform::PosixFiles({run_dir().string(), settings_dir().string(),
                                     platform::SettingsPlaces::RunAndSettingsDir, ""});
    }
    static void put(const fs::path& p, const Bytes& b) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    static Bytes get(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    // The best lap the next start reads, or -1 without settings.
    int32_t best_read() const {
        Bytes b;
        if (!files().read_settings(CONFIGFILE, CONFIG_BYTES, &b) || b.size() < 12) {
            return -1;
        }
        return static_cast<int32_t>(b[8] | b[9] << 8 | b[10] << 16 | b[11] << 24);
    }

    fs::path base;
};

TEST_F(PosixSettings, ACopyThatCannotBeUsedIsNeitherReadNorOverwritten) {
    struct Case {
        const char* what;
        bool in_settings_dir;  // the bad copy's place; the other holds the real settings
        std::function<void(const fs::path&)> make_bad;
        bool bad_is_dir;
    } cases[] = {
        {"a directory in the settings directory", true,
         [](const fs::path& p) { fs::create_directory(p); }, true},
        {"a link to /dev/zero in the settings directory", true,
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, false},
        // A regular file whose first bytes give an I/O error when read.
        {"a link to a file that cannot be read, in the settings directory", true,
         [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); }, false},
        {"a FIFO in the run directory", false,
         [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, false},
        {"a link loop in the run directory", false,
         [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(run_copy());
        fs::remove_all(settings_copy());
        const fs::path bad = c.in_settings_dir ? settings_copy() : run_copy();
        const fs::path good = c.in_settings_dir ? run_copy() : settings_copy();
        c.make_bad(bad);
        put(good, with_best(80000));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(best_read(), 80000);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(bad.string() + ": ", 0), 0u) << err;
        EXPECT_NE(err.find("left as it is"), std::string::npos) << err;

        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(files().write_settings(CONFIGFILE, with_best(70000), nullptr));
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(get(good), with_best(70000));
        const auto status = fs::symlink_status(bad);
        EXPECT_EQ(fs::is_directory(status), c.bad_is_dir);
        EXPECT_EQ(fs::is_symlink(status) || fs::is_fifo(status) || fs::is_directory(status), true);
    }
}

// The installed game runs in its shared data directory, where a game run as root leaves its
// settings: a player neither reads them nor takes their best lap for the player's own.
TEST_F(PosixSettings, ARunDirectoryCopyOfAnotherUserIsNeitherReadNorOverwritten) {
    put(settings_copy(), with_best(50000));
    put(run_copy(), with_best(70000));
    const uid_t other = geteuid() == 0 ? 65534 : 0;
    if (chown(run_copy().c_str(), other, static_cast<gid_t>(-1)) != 0) {
        GTEST_SKIP() << "a file of another user needs root to make";
    }
    fs::last_write_time(settings_copy(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(best_read(), 50000);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(run_copy().string() + ": belongs to another user"), std::string::npos)
        << err;

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(files().write_settings(CONFIGFILE, with_best(60000), keep_better_best));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(get(settings_copy()), with_best(50000));
    EXPECT_EQ(get(run_copy()), with_best(70000));

    // Where the run directory's copy is the only place, it is read whoever owns it.
    platform::PosixFiles one_place(
        {run_dir().string(), "", platform::SettingsPlaces::RunAndSettingsDir, ""});
    Bytes b;
    EXPECT_TRUE(one_place.read_settings(CONFIGFILE, CONFIG_BYTES, &b));
    EXPECT_EQ(b, with_best(70000));
}

TEST_F(PosixSettings, ALinkIsWrittenThroughToItsTarget) {
    put(base / "real.cfg", with_best(90000));
    fs::create_symlink("../real.cfg", run_copy());
    fs::remove_all(settings_dir());
    EXPECT_EQ(best_read(), 90000);
    EXPECT_TRUE(files().write_settings(CONFIGFILE, with_best(60000), nullptr));
    EXPECT_TRUE(fs::is_symlink(run_copy()));
    EXPECT_EQ(get(base / "real.cfg"), with_best(60000));
    EXPECT_FALSE(fs::exists(settings_copy()));
}

TEST_F(PosixSettings, ASettingsDirectoryCopyThatCannotBeUpdatedIsRemoved) {
    // A link to a file whose name leaves no room for the temporary's suffix: the copy can be
    // read but never replaced.
    const fs::path stuck = base / std::string(255, 'x');
    put(stuck, with_best(90000));
    fs::create_symlink(stuck, settings_copy());
    put(run_copy(), with_best(95000));
    // The run directory's copy is the older one, so the stuck copy is the one read.
    fs::last_write_time(run_copy(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(best_read(), 90000);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(files().write_settings(CONFIGFILE, with_best(85000), nullptr));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not be brought up to date and was removed"), std::string::npos)
        << err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(settings_copy())));
    EXPECT_EQ(best_read(), 85000);
}

TEST_F(PosixSettings, OfTwoDifferentCopiesTheOneWrittenLastIsRead) {
    put(settings_copy(), with_best(90000));
    put(run_copy(), with_best(80000));
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(settings_copy(), now - std::chrono::hours(1));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(best_read(), 80000);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("older than"), std::string::npos);
    // The settings directory's copy, written last, is read first as always.
    fs::last_write_time(run_copy(), now - std::chrono::hours(2));
    EXPECT_EQ(best_read(), 90000);
}

TEST_F(PosixSettings, TwoGamesWritingAtOnceKeepTheBetterBestLap) {
    put(run_copy(), with_best(100000));
    fs::remove_all(settings_dir());
    const platform::SettingsMerge keep = keep_better_best;
    // Each game writes its own best laps, ever faster, and keeps a better one it finds.
    auto game = [this, &keep](int32_t first) {
        platform::PosixFiles f = files();
        for (int32_t k = 0; k < 40; ++k) {
            f.write_settings(CONFIGFILE, with_best(first - 2 * k), keep);
        }
    };
    std::thread a(game, 90000);
    std::thread b(game, 89999);
    a.join();
    b.join();
    EXPECT_EQ(best_read(), 89999 - 2 * 39);
    // A game that reset its best lap writes its own, whatever the file holds.
    EXPECT_TRUE(files().write_settings(CONFIGFILE, with_best(5940000), nullptr));
    EXPECT_EQ(best_read(), 5940000);
}

TEST(KeepBetterBest, OnlyARealFasterLapReplacesOurs) {
    struct Case {
        Bytes on_disk;
        int32_t ours;
        int32_t kept;
    } cases[] = {
        {with_best(80000), 90000, 80000},
        {with_best(95000), 90000, 90000},
        {with_best(0), 90000, 90000},  // a damaged file, never a record
        {with_best(-5), 90000, 90000},
        {Bytes(8, 0), 90000, 90000},  // too short to hold a best lap
        {{}, 90000, 90000},
    };
    for (const Case& c : cases) {
        Bytes b = with_best(c.ours);
        keep_better_best(c.on_disk, &b);
        EXPECT_EQ(b, with_best(c.kept)) << c.on_disk.size() << " bytes";
    }
}

TEST_F(PosixSettings, TemporariesOfKilledWritesAreRemovedAtStart) {
    const fs::path old_tmp = run_dir() / "quorl008.cfg.Ab3xY9";
    const fs::path other = run_dir() / "quorl008.cfg.bak";
    put(old_tmp, {1});
    put(other, {2});
    fs::last_write_time(old_tmp, fs::file_time_type::clock::now() - std::chrono::hours(1));
    fs::last_write_time(other, fs::file_time_type::clock::now() - std::chrono::hours(1));
    platform::PosixFiles f = files();
    // Made after this run started: a write of another game under way.
    const fs::path young_tmp = run_dir() / "quorl008.cfg.Zz0000";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    put(young_tmp, {3});
    Bytes b;
    f.read_settings(CONFIGFILE, CONFIG_BYTES, &b);
    EXPECT_FALSE(fs::exists(old_tmp));
    EXPECT_TRUE(fs::exists(young_tmp));
    EXPECT_TRUE(fs::exists(other));
}

TEST_F(PosixSettings, AStartLeavesTheTemporaryOfAWriteUnderWayAlone) {
    const fs::path old_tmp = run_dir() / "quorl008.cfg.Ab3xY9";
    put(old_tmp, {1});
    fs::last_write_time(old_tmp, fs::file_time_type::clock::now() - std::chrono::hours(1));
    platform::PosixFiles f = files();
    Bytes b;
    {
        // Another game holds the run directory's lock while it writes: its temporary may
        // be older than this start, as behind a slow sync.
        const int dir = open(run_dir().c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(dir, 0);
        ASSERT_EQ(flock(dir, LOCK_EX), 0);
        f.read_settings(CONFIGFILE, CONFIG_BYTES, &b);
        EXPECT_TRUE(fs::exists(old_tmp));
        close(dir);
    }
    f.read_settings(CONFIGFILE, CONFIG_BYTES, &b);
    EXPECT_FALSE(fs::exists(old_tmp));
}

TEST_F(PosixSettings, ARunDirectoryCopyDatedAheadDoesNotShadowNewerSettings) {
    // A run-directory copy that can be read but not replaced (its temporary's name would be
    // too long), dated an hour ahead of the clock.
    const fs::path stuck = base / std::string(255, 'x');
    put(stuck, with_best(90000));
    fs::last_write_time(stuck, fs::file_time_type::clock::now() + std::chrono::hours(1));
    fs::create_symlink(stuck, run_copy());
    put(settings_copy(), with_best(95000));
    EXPECT_EQ(best_read(), 90000);
    EXPECT_TRUE(files().write_settings(CONFIGFILE, with_best(85000), nullptr));
    EXPECT_EQ(get(stuck), with_best(90000));
    EXPECT_EQ(best_read(), 85000);
    EXPECT_TRUE(files().write_settings(CONFIGFILE, with_best(84000), nullptr));
    EXPECT_EQ(best_read(), 84000);
}

TEST_F(PosixSettings, SettingsThatCanBeWrittenNowhereAreReported) {
    fs::remove_all(settings_dir());
    fs::create_directory(run_copy());  // the run-directory copy is unusable
    put(settings_dir(), {0});          // and the settings directory cannot be made
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(files().write_settings(CONFIGFILE, with_best(1000), nullptr));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot be written anywhere"),
              std::string::npos);
}

}  // namespace
