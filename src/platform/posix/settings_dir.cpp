/*
 * Builds the settings directory's path from the two values it is given; it neither reads the
 * environment nor creates the directory.
 */
#include "platform/posix/settings_dir.h"

namespace platform {

namespace {

bool absolute(const char* dir) {
    return dir != nullptr && dir[0] == '/';
}

}  // namespace

std::string xdg_settings_dir(const char* xdg_config_home, const char* home) {
    if (absolute(xdg_config_home)) {
        return std::string(xdg_config_home) + "/hoxen-glimp";
    }
    if (absolute(home)) {
        return std::string(home) + "/.config/hoxen-glimp";
    }
    return "";
}

}  // namespace platform
