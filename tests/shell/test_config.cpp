// The settings file: where it is read from and written to, short and strange files.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/posix_files.h"
#include "race/timer.h"
#include "scratch_dir.h"
#include "shell/config.h"
#include "shell/game.h"

namespace fs = std::filesystem;

namespace {

// A fresh run directory and a settings directory beside it, on disk.
class ConfigFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        base = fresh_test_dir("config");
        fs::create_directories(base / "run");
        // Only the path is formed here. The directory does not exist until put() or a write makes
        // it, so a test starts with no settings copy.
        settings = (base / "settings").string();
    }
    void TearDown() override {
        // One test takes write permission off the run directory. Entries of such a directory
        // cannot be deleted, so the permission has to come back before remove_all.
        chmod((base / "run").c_str(), 0755);
        fs::remove_all(base);
    }

    static void put(const fs::path& p, const std::vector<uint8_t>& bytes) {
        // SetUp makes only the run directory, so a copy meant for the settings directory needs its
        // parent made first. The stream is a temporary, closed at the end of its statement, so the
        // bytes are written out before any read that follows.
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    // A file that cannot be opened comes back as an empty vector, so a comparison with a 12-byte
    // image fails cleanly.
    static std::vector<uint8_t> get(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    fs::path cwd_file() const { return base / "run" / CONFIGFILE; }
    fs::path settings_file() const { return fs::path(settings) / CONFIGFILE; }

    // The file service of the desktop game on these two directories.
    platform::PosixFiles& files(const std::string& settings_dir) {
        // Each call destroys the service made by the call before, so a returned reference is good
        // only until the next call. Tests therefore call this afresh for each read and write, and
        // a write cannot lean on anything an earlier service remembered.
        files_ = std::make_unique<platform::PosixFiles>(
            platform::DiskFilesOptions{(base / "run").string(), settings_dir,
                                       platform::SettingsPlaces::RunAndSettingsDir, ""});
        return *files_;
    }

    fs::path base;
    std::string settings;
    std::unique_ptr<platform::PosixFiles> files_;
};

// Expected bytes come from encode_config itself, so comparing with them does not pin the byte
// layout. The literal bytes and indices in the tests below do that.
std::vector<uint8_t> image(int16_t f_snd, uint8_t pad0, uint8_t pad1, int32_t d_mode,
                           int32_t best) {
    CONFIGWORK c = {f_snd, {pad0, pad1}, d_mode, best};
    uint8_t b[CONFIG_BYTES];
    encode_config(&c, b);
    return {b, b + CONFIG_BYTES};
}

TEST_F(ConfigFiles, NoFileAnywhereGivesTheDefaultsAndIsCreatedInTheCurrentDirectory) {
    CONFIGWORK c = {};
    // The record starts zeroed, so the 1 and NO_BEST_LAP checked next must have been set by
    // read_config.
    read_config(&c, files(settings));
    EXPECT_EQ(c.f_snd, 1);
    EXPECT_EQ(c.d_mode, 0);
    EXPECT_EQ(c.best, NO_BEST_LAP);
    write_config(&c, files(settings), true);
    EXPECT_EQ(get(cwd_file()), image(1, 0, 0, 0, NO_BEST_LAP));
    EXPECT_FALSE(fs::exists(settings_file()));
}

TEST_F(ConfigFiles, ShortFilesFillOnlyTheBytesTheyHave) {
    struct Case {
        std::vector<uint8_t> bytes;
        int16_t f_snd;
        int32_t d_mode;
        int32_t best;
    };
    // An empty file is not a missing one: f_snd comes out 0 here, where no file at all gives 1.
    // Numbers are little-endian: 0x10 0x27 is 0x2710 = 10000, though only two of best's four bytes
    // are there. In the last case FA 45 01 00 is 0x145FA = 83450, and the thirteenth byte is
    // ignored.
    const Case cases[] = {
        {{}, 0, 0, 0},
        {{1}, 1, 0, 0},
        // Six bytes: d_mode gets its low half from the file, best stays 0.
        {{1, 0, 7, 9, 5, 0}, 1, 5, 0},
        {{0, 0, 0, 0, 1, 0, 0, 0, 0x10, 0x27}, 0, 1, 10000},
        {{1, 0, 0, 0, 1, 0, 0, 0, 0xFA, 0x45, 0x01, 0x00, 0xEE}, 1, 1, 83450},
    };
    for (const Case& k : cases) {
        put(cwd_file(), k.bytes);
        CONFIGWORK c = {};
        read_config(&c, files(settings));
        EXPECT_EQ(c.f_snd, k.f_snd) << k.bytes.size() << " bytes";
        EXPECT_EQ(c.d_mode, k.d_mode) << k.bytes.size() << " bytes";
        EXPECT_EQ(c.best, k.best) << k.bytes.size() << " bytes";
    }
}

TEST_F(ConfigFiles, ADisplayRowOutsideTheTableIsReadAsRowZero) {
    for (const int32_t bad : {6, -1, 1 << 30}) {
        // The best lap beside the bad row must survive: only d_mode is replaced, not the whole
        // record.
        put(cwd_file(), image(1, 0, 0, bad, 1234));
        CONFIGWORK c = {};
        read_config(&c, files(settings));
        EXPECT_EQ(c.d_mode, 0) << bad;
        EXPECT_EQ(c.best, 1234);
    }
}

TEST_F(ConfigFiles, PaddingBytesAreCarriedThroughAndTheBestLapIsWritten) {
    put(cwd_file(), image(0, 0xAB, 0xCD, 1, NO_BEST_LAP));
    CONFIGWORK c = {};
    read_config(&c, files(settings));
    // The same record goes from read to write, since it is what carries the two padding bytes; a
    // fresh one would write them as 0.
    c.best = 83450;
    write_config(&c, files(settings), true);
    const std::vector<uint8_t> written = get(cwd_file());
    ASSERT_EQ(written.size(), 12u);
    EXPECT_EQ(written[2], 0xAB);
    EXPECT_EQ(written[3], 0xCD);
    EXPECT_EQ(written, image(0, 0xAB, 0xCD, 1, 83450));
}

TEST_F(ConfigFiles, TheSettingsDirectoryCopyIsReadFirstAndWrittenToo) {
    // The two copies differ in sound flag, row and best lap, so the values read show which one was
    // used.
    put(settings_file(), image(1, 0, 0, 1, 90000));
    put(cwd_file(), image(0, 0, 0, 0, 95000));
    // The run directory's copy is the older one: written later, it would be the one read.
    fs::last_write_time(cwd_file(), fs::file_time_type::clock::now() - std::chrono::hours(1));
    CONFIGWORK c = {};
    read_config(&c, files(settings));
    EXPECT_EQ(c.best, 90000);
    c.best = 80000;
    write_config(&c, files(settings), true);
    // Both copies hold the new best lap, so the next start cannot read a stale one.
    EXPECT_EQ(get(settings_file()), image(1, 0, 0, 1, 80000));
    // The run copy held 0 for the flag and the row. It now has 1 for both, so the whole record is
    // replaced, not just the lap.
    EXPECT_EQ(get(cwd_file()), image(1, 0, 0, 1, 80000));
}

TEST_F(ConfigFiles, ASettingsDirectoryEndingInASeparatorGetsNoSecondOne) {
    put(settings_file(), image(1, 0, 0, 1, 70000));
    CONFIGWORK c = {};
    read_config(&c, files(settings + "/"));
    EXPECT_EQ(c.best, 70000);
}

TEST_F(ConfigFiles, WithoutASettingsDirectoryOnlyTheCurrentDirectoryIsUsed) {
    put(cwd_file(), image(0, 0, 0, 1, 60000));
    CONFIGWORK c = {};
    read_config(&c, files(""));
    EXPECT_EQ(c.best, 60000);
    c.best = 50000;
    write_config(&c, files(""), true);
    EXPECT_EQ(get(cwd_file()), image(0, 0, 0, 1, 50000));
}

TEST_F(ConfigFiles, AReadOnlyCurrentDirectoryFallsBackToTheSettingsDirectory) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root can write a read-only directory";
    }
    CONFIGWORK c = {1, {0, 0}, 1, 77000};
    // Mode 0555 still lets the directory be searched but lets no file be created in it, which
    // forces the fallback.
    chmod((base / "run").c_str(), 0555);
    write_config(&c, files(settings), true);
    EXPECT_FALSE(fs::exists(cwd_file()));
    EXPECT_EQ(get(settings_file()), image(1, 0, 0, 1, 77000));
    CONFIGWORK back = {};
    read_config(&back, files(settings));
    EXPECT_EQ(back.best, 77000);
}

TEST_F(ConfigFiles, AWriteLeavesNoTemporaryFileBehind) {
    CONFIGWORK c = {1, {0, 0}, 0, 1};
    write_config(&c, files(settings), true);
    int entries = 0;
    // The run directory began empty, so the one entry is the settings file. A leftover temporary
    // would make it 2, and a write that did nothing would leave 0.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(base / "run")) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

}  // namespace
