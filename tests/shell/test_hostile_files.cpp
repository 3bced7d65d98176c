// Hostile files on disk through the whole game: a data file or a settings file that is a
// FIFO, a directory, a device, a link loop or too large never holds the game, is named on
// standard error, and never costs the stored settings.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "game_run.h"
#include "platform/posix/posix_files.h"
#include "scratch_dir.h"
#include "sound/bank.h"
#include "sound/music.h"

namespace {

namespace fs = std::filesystem;

class HostileFiles : public GameRun {
  protected:
    void SetUp() override {
        GameRun::SetUp();
        base = fresh_test_dir("hostile");
    }
    void TearDown() override { fs::remove_all(base); }

    // A run directory with the four data files as shipped, and a settings directory.
    void fresh_dirs() {
        fs::remove_all(base);
        fs::create_directories(base / "run");
        fs::create_directories(base / "settings");
        for (const char* f : {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}) {
            fs::copy_file(fs::path(HG_SOURCE_DIR) / "data" / f, base / "run" / f);
        }
    }

    // Plays 150 ticks on the files of the run directory; standard error is kept.
    int play_on_disk() {
        platform::PosixFiles disk({(base / "run").string(), (base / "settings").string(),
                                   platform::SettingsPlaces::RunAndSettingsDir, ""});
        platform::HeadlessOptions o;
        o.ticks = 150;
        o.files = &disk;
        ::testing::internal::CaptureStderr();
        const int result = run(std::move(o));
        err = ::testing::internal::GetCapturedStderr();
        return result;
    }

    fs::path base;
    std::string err;
};

struct Hostile {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* why;  // the refusal on standard error
};

const Hostile hostile[] = {
    {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
     "not a regular file, not read"},
    {"a directory", [](const fs::path& p) { fs::create_directory(p); },
     "not a regular file, not read"},
    {"a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
     "not a regular file, not read"},
    {"a link loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
     "cannot be read"},
};

TEST_F(HostileFiles, ADataFileThatCannotBeReadIsNamedAsMissing) {
    struct DataFile {
        const char* name;
        size_t cap;
    };
    for (const DataFile& f : {DataFile{BGMFILE, BGMFILE_CAP}, DataFile{SOUNDFILE, SOUNDFILE_CAP},
                              DataFile{WAVFILE, WAVFILE_CAP}}) {
        std::vector<Hostile> cases(std::begin(hostile), std::end(hostile));
        const std::string too_large = "larger than " + std::to_string(f.cap) + " bytes, not read";
        cases.push_back({"one byte over its cap",
                         [&f](const fs::path& p) { fs::resize_file(p, f.cap + 1); },
                         too_large.c_str()});
        for (const Hostile& h : cases) {
            SCOPED_TRACE(std::string(f.name) + " is " + h.what);
            fresh_dirs();
            const fs::path p = base / "run" / f.name;
            if (std::string(h.what) != "one byte over its cap") {
                fs::remove(p);
            }
            h.make(p);
            EXPECT_EQ(play_on_disk(), 1);
            EXPECT_FALSE(plat->has_window());
            EXPECT_NE(err.find(std::string(f.name) + ": " + h.why + "\n"), std::string::npos)
                << err;
            EXPECT_NE(
                boxes_after_frames.find(std::string("ファイル：") + f.name + " が見つかりません"),
                std::string::npos)
                << boxes_after_frames;
            EXPECT_FALSE(fs::exists(base / "run" / CONFIGFILE));
        }
    }
}

TEST_F(HostileFiles, ASettingsFileThatCannotBeReadCostsNoStoredSettings) {
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(std::string("the run directory's settings file is ") + h.what);
        fresh_dirs();
        const fs::path bad = base / "run" / CONFIGFILE;
        h.make(bad);
        // The real settings, with a best lap, are in the settings directory.
        uint8_t real[CONFIG_BYTES];
        const CONFIGWORK stored = {0, {0, 0}, 1, 83450};
        encode_config(&stored, real);
        std::ofstream(base / "settings" / CONFIGFILE, std::ios::binary)
            .write(reinterpret_cast<const char*>(real), sizeof real);
        EXPECT_EQ(play_on_disk(), 0);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().lap_best, 83450);
        EXPECT_EQ(frames.front().d_mode, 1);
        EXPECT_EQ(frames.front().f_snd, 0);
        EXPECT_NE(err.find(bad.string() + ": "), std::string::npos) << err;
        // Written back where it was read; the bad copy is as it was.
        std::ifstream in(base / "settings" / CONFIGFILE, std::ios::binary);
        EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}),
                  std::vector<uint8_t>(real, real + CONFIG_BYTES));
        EXPECT_TRUE(fs::exists(fs::symlink_status(bad)));
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(bad)));
    }
}

}  // namespace
