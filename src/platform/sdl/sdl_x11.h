// What the X server itself says about the game window, where SDL's own idea can be out of
// date: after a full-screen request that no window manager carries out, SDL takes the
// window for the size of the screen while the window keeps its own. Every function does
// nothing (and answers false) when the window is not an X11 window.
#pragma once

#include <SDL.h>

#include <functional>
#include <string>

namespace sdl_x11 {

// Whether the X server that display names accepts a connection and answers within
// timeout_ms; why says otherwise. A server that never answers would hold SDL's own opening
// of the display for ever.
bool display_answers(const char* display, int timeout_ms, std::string* why);

// The window is an X11 window.
bool is_x11(SDL_Window* window);

// The client area as the X server has it: top-left in screen coordinates, and its size.
bool client_area(SDL_Window* window, SDL_Rect* area);

// The new size of the window from an X event SDL passed on, when the event reconfigured it.
bool configured_size(SDL_Window* window, const SDL_SysWMmsg& msg, int* w, int* h);

// From here on an X error the server reports (a request about a window gone meanwhile, as
// SDL's wake-up message to a window just destroyed) is written to standard error and the
// program goes on; Xlib's own handler would end it. A lost connection to the server ends
// the program, as before, but after the last words (below). Made before SDL opens the
// display, so that SDL's handler, which passes every error on to the one before it, passes
// it here.
void handle_x_errors();

// What the program does, on the calling thread, when its connection to the X server is
// lost: before it ends, it may only write files. Empty: nothing.
void set_last_words(std::function<void()> last_words);

// A window manager that carries out full-screen requests is running.
bool window_manager_present(SDL_Window* window);

// Moves and sizes the window over bounds itself, as no window manager will.
void cover(SDL_Window* window, const SDL_Rect& bounds);

}  // namespace sdl_x11
