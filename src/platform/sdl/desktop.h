// The desktop game's platform as the program entry sees it: SDL stays behind this header.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

// The SDL backend: a window, the tick, the keyboard, sound, the files of the current
// directory and the settings directory. Null, with why, when there is no display to show
// the game on: a real window system only, unless SDL_VIDEODRIVER names a driver.
std::unique_ptr<platform::Platform> make_desktop_platform(std::string* why);
// Asks for the close command; only sets a flag, so a signal handler may call it.
void request_desktop_close();
// A close request has not been taken yet.
bool desktop_close_pending();
