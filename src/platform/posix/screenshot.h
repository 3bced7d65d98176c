// The screenshot key's picture: the presented 320 x 240 picture as a true-colour PNG, named
// by the local date and time, in the player's pictures directory.
#pragma once

#include <ctime>
#include <string>

#include "platform/platform.h"

namespace platform {

// Where screenshots go: $XDG_PICTURES_DIR/hoxen-glimp when that is set and absolute; else
// the pictures directory that the desktop's user-dirs.dirs (in xdg_config_home, or
// home/.config) names; else home/Pictures/hoxen-glimp; "" without any of them. Any
// argument may be null.
std::string screenshot_dir(const char* xdg_pictures_dir, const char* xdg_config_home,
                           const char* home);

// Writes picture (its pixels, unscaled, wherever it was shown) into dir, which is made when
// missing, as YYYY-MM-DD_HH-MM-SS.png, or with -2, -3, ... added when that name is taken.
// The path written, or "" when nothing could be written.
std::string save_screenshot(const Picture& picture, const std::string& dir, std::time_t now);

}  // namespace platform
