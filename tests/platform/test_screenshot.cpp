/*
 * Checks which directory screenshots go to, how a saved one is named and what it holds, and which
 * settings directory follows from the environment. Both directory lookups take the environment's
 * values as arguments, so their cases are plain tables and only the save test changes the process
 * environment. The screenshot tests work on real files below a scratch directory that goes when
 * the test ends.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/disk/disk.h"
#include "platform/disk/system_disk.h"
#include "platform/png/png.h"
#include "platform/posix/screenshot.h"
#include "platform/posix/settings_dir.h"

namespace {

namespace fs = std::filesystem;

// The process id keeps test processes running at once apart. Two of these alive in one process
// would share the directory, and the first destroyed would empty it for the other.
struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("hg-shot-" + std::to_string(getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() { fs::remove_all(dir); }
    void write(const fs::path& name, const char* text) const {
        fs::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << text;
    }
};

TEST(ScreenshotDir, PicturesDirectoryOfTheEnvironmentThenOfUserDirsThenHome) {
    const Scratch s;
    const std::string home = s.dir.string();
    s.write("cfg/user-dirs.dirs", "# made by xdg-user-dirs\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    // Read when the config argument is null: the lookup then falls back to .config below home. The
    // entry stands second, so the lines before it must be skipped.
    s.write(".config/user-dirs.dirs",
            "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/pics\"\n");
    // A relative value is refused, which leaves Pictures below home.
    s.write("bad/user-dirs.dirs", "XDG_PICTURES_DIR=\"Bilder\"\n");
    // Neither a FIFO nor a file beyond the cap is read: the one would hold the game.
    fs::create_directories(s.dir / "fifo");
    ASSERT_EQ(mkfifo((s.dir / "fifo/user-dirs.dirs").c_str(), 0600), 0);
    // The entry after the 71680 comment characters is valid, so reading the whole file would give
    // /srv/pics instead of the expected Pictures below home.
    s.write("huge/user-dirs.dirs",
            (std::string(70 * 1024, '#') + "\nXDG_PICTURES_DIR=\"/srv/pics\"\n").c_str());
    // The table keeps pointers into these strings, so they must outlive it. Nothing is created at
    // none.
    const std::string cfg = home + "/cfg", bad = home + "/bad", none = home + "/none";
    const std::string fifo = home + "/fifo", huge = home + "/huge";
    const struct {
        const char* pictures;
        const char* config;
        const char* home;
        std::string want;
    } cases[] = {
        {"/data/shots", cfg.c_str(), home.c_str(), "/data/shots/hoxen-glimp"},
        {"relative", cfg.c_str(), home.c_str(), home + "/Bilder/hoxen-glimp"},
        {nullptr, nullptr, home.c_str(), "/srv/pics/hoxen-glimp"},
        {nullptr, none.c_str(), home.c_str(), home + "/Pictures/hoxen-glimp"},
        {nullptr, bad.c_str(), home.c_str(), home + "/Pictures/hoxen-glimp"},
        {nullptr, fifo.c_str(), home.c_str(), home + "/Pictures/hoxen-glimp"},
        {nullptr, huge.c_str(), home.c_str(), home + "/Pictures/hoxen-glimp"},
        {"", "", "", ""},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::screenshot_dir(c.pictures, c.config, c.home), c.want)
            << (c.pictures ? c.pictures : "-") << " " << (c.config ? c.config : "-");
    }
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST(SaveScreenshot, NamedByTheTimeTheSameSecondCountedOn) {
    const Scratch s;
    // The expected names are in UTC, so local time has to be UTC too.
    setenv("TZ", "UTC", 1);
    tzset();
    uint8_t pixels[4 * 3] = {};
    for (int i = 0; i < 12; ++i) {
        pixels[i] = static_cast<uint8_t>(i);
    }
    platform::Rgb palette[256] = {};
    for (int i = 0; i < 256; ++i) {
        // The first and last channels differ for every index (3 gives 3, 0, 252), so swapping them
        // would change the image.
        palette[i] = {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)};
    }
    const platform::Picture picture = {pixels, 4, 4, 3, 160, 120, true, palette};
    // Neither level exists yet: saving has to create both.
    const std::string dir = (s.dir / "shots" / "hoxen-glimp").string();
    const std::time_t when = 1797100245;  // 2026-12-12 18:30:45 UTC
    const std::string first =
        platform::save_screenshot(platform::system_disk(), picture, dir, when);
    const std::string second =
        platform::save_screenshot(platform::system_disk(), picture, dir, when);
    EXPECT_EQ(first, dir + "/2026-12-12_18-30-45.png");
    EXPECT_EQ(second, dir + "/2026-12-12_18-30-45-2.png");
    // The picture itself, whatever its place and doubling on the screen.
    EXPECT_EQ(read(first), platform::rgb_png(pixels, 4, 4, 3, palette));
    EXPECT_EQ(read(second), read(first));
    EXPECT_EQ(platform::save_screenshot(platform::system_disk(), picture, "", when), "");
    // Directories cannot be created below /proc, even by root, so this fails for any user.
    EXPECT_EQ(
        platform::save_screenshot(platform::system_disk(), picture, "/proc/no/such/place", when),
        "");
}

TEST(SettingsDir, XdgFirstThenHomeAbsoluteOnly) {
    const struct {
        const char* xdg;
        const char* home;
        const char* want;
    } cases[] = {
        {"/cfg", "/home/a", "/cfg/hoxen-glimp"},
        {nullptr, "/home/a", "/home/a/.config/hoxen-glimp"},
        {"", "/home/a", "/home/a/.config/hoxen-glimp"},
        {"relative", "/home/a", "/home/a/.config/hoxen-glimp"},
        {nullptr, nullptr, ""},
        {"", "", ""},
        {nullptr, "home", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::xdg_settings_dir(c.xdg, c.home), c.want)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
