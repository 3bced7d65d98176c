/*
 * Builds the settings directory's path from text alone, without touching the disk; a null, empty
 * or relative value is passed over.
 */
#include "platform/posix/settings_dir.h"

namespace platform {

bool xdg_absolute(const char* dir) {
    return dir != nullptr && dir[0] == '/';
}

std::string xdg_settings_dir(const char* xdg_config_home, const char* home) {
    if (xdg_absolute(xdg_config_home)) {
        return std::string(xdg_config_home) + "/hoxen-glimp";
    }
    if (xdg_absolute(home)) {
        return std::string(home) + "/.config/hoxen-glimp";
    }
    return "";
}

}  // namespace platform
