// Where the settings file lives on this system: the XDG configuration directory.
#pragma once

#include <string>

namespace platform {

// A directory the environment names counts only as an absolute path (as XDG's variables do).
bool xdg_absolute(const char* dir);

// xdg_config_home/hoxen-glimp when that variable is set, non-empty and absolute; else
// home/.config/hoxen-glimp on the same terms; else "" (no settings directory). Either
// argument may be null.
std::string xdg_settings_dir(const char* xdg_config_home, const char* home);

}  // namespace platform
