#include "platform/posix/screenshot.h"

#include <cstdlib>
#include <sstream>

#include "platform/disk/system_disk.h"
#include "platform/log.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/settings_dir.h"

namespace platform {

namespace {

// A user-dirs.dirs file holds a dozen short lines.
constexpr size_t USER_DIRS_CAP = 64 * 1024;

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file: "$HOME/..." or an absolute path,
// in double quotes; "" when the line is not there, or the file is not there or not a
// regular file of at most its cap (a FIFO would hold the game, a link to a device fill its
// memory).
std::string user_dirs_pictures(const std::string& file, const char* home) {
    std::vector<uint8_t> bytes;
    if (posix::read_regular(file, USER_DIRS_CAP, &bytes) != FileFault::None) {
        return "";
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    const std::string key = "XDG_PICTURES_DIR=\"";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') {
            continue;
        }
        const std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0 && xdg_absolute(home)) {
            return std::string(home) + value.substr(5);
        }
        return value.rfind('/', 0) == 0 ? value : "";
    }
    return "";
}

}  // namespace

std::string screenshot_dir(const char* xdg_pictures_dir, const char* xdg_config_home,
                           const char* home) {
    std::string pictures;
    if (xdg_absolute(xdg_pictures_dir)) {
        pictures = xdg_pictures_dir;
    } else if (xdg_absolute(xdg_config_home)) {
        pictures = user_dirs_pictures(std::string(xdg_config_home) + "/user-dirs.dirs", home);
    } else if (xdg_absolute(home)) {
        pictures = user_dirs_pictures(std::string(home) + "/.config/user-dirs.dirs", home);
    }
    if (pictures.empty() && xdg_absolute(home)) {
        pictures = std::string(home) + "/Pictures";
    }
    return pictures.empty() ? "" : pictures + "/hoxen-glimp";
}

std::string take_screenshot(const Picture& picture) {
    const std::string dir = screenshot_dir(std::getenv("XDG_PICTURES_DIR"),
                                           std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    return take_screenshot_into(system_disk(), picture, dir, std::time(nullptr),
                                "a pictures directory (no HOME)");
}

}  // namespace platform
