// Where the screenshot key's pictures go on Linux: the player's pictures directory.
#pragma once

#include <string>

namespace platform {

// Where screenshots go: $XDG_PICTURES_DIR/hoxen-glimp when that is set and absolute; else
// the pictures directory that the desktop's user-dirs.dirs (in xdg_config_home, or
// home/.config) names; else home/Pictures/hoxen-glimp; "" without any of them. Any
// argument may be null.
std::string screenshot_dir(const char* xdg_pictures_dir, const char* xdg_config_home,
                           const char* home);

}  // namespace platform
