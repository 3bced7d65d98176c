#include "platform/sdl/sdl_platform.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/disk/system_disk.h"
#include "platform/key_action.h"
#include "platform/picture/font.h"
#include "platform/sdl/desktop.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_measure.h"
#include "platform/sdl/sdl_modal.h"
#include "platform/sdl/sdl_x11.h"

namespace {

using platform::Message;
using platform::Msg;
namespace vk = platform::vk;

std::atomic<bool> close_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The longest wait for events before the close flag is looked at again.
constexpr uint64_t IDLE_WAIT_MS = 50;
// The longest wait for the window manager to restore a maximised window.
constexpr uint64_t RESTORE_WAIT_MS = 300;

// The numeric pad by position, whatever NumLock says.
uint8_t keypad_key(SDL_Scancode s) {
    switch (s) {
        case SDL_SCANCODE_KP_0:
            return 0x60;
        case SDL_SCANCODE_KP_1:
            return 0x61;
        case SDL_SCANCODE_KP_2:
            return vk::NUMPAD2;
        case SDL_SCANCODE_KP_3:
            return 0x63;
        case SDL_SCANCODE_KP_4:
            return vk::NUMPAD4;
        case SDL_SCANCODE_KP_5:
            return vk::NUMPAD5;
        case SDL_SCANCODE_KP_6:
            return vk::NUMPAD6;
        case SDL_SCANCODE_KP_7:
            return 0x67;
        case SDL_SCANCODE_KP_8:
            return vk::NUMPAD8;
        case SDL_SCANCODE_KP_9:
            return 0x69;
        case SDL_SCANCODE_KP_ENTER:
            return vk::RETURN;
        default:
            return 0;
    }
}

// The other keys that give key-downs; they matter to the typed word, which any key cuts.
uint8_t other_key(SDL_Keycode k) {
    switch (k) {
        case SDLK_SPACE:
            return vk::SPACE;
        case SDLK_RETURN:
            return vk::RETURN;
        case SDLK_ESCAPE:
            return vk::ESCAPE;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return vk::SHIFT;
        case SDLK_LEFT:
            return vk::LEFT;
        case SDLK_UP:
            return vk::UP;
        case SDLK_RIGHT:
            return vk::RIGHT;
        case SDLK_DOWN:
            return vk::DOWN;
        case SDLK_BACKSPACE:
            return 0x08;
        case SDLK_TAB:
            return 0x09;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return 0x11;
        case SDLK_LALT:
        case SDLK_RALT:
            return 0x12;
        case SDLK_PAGEUP:
            return 0x21;
        case SDLK_PAGEDOWN:
            return 0x22;
        case SDLK_END:
            return 0x23;
        case SDLK_HOME:
            return 0x24;
        case SDLK_INSERT:
            return 0x2D;
        case SDLK_DELETE:
            return 0x2E;
        default:
            break;
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) {
        return static_cast<uint8_t>(vk::F1 + (k - SDLK_F1));
    }
    return 0;
}

// The virtual-key code of a key, 0 for keys the game has no code for. Letters follow the
// layout; the digit row, the arrows and the pad go by position.
uint8_t virtual_key(const SDL_Keysym& key) {
    if (const uint8_t pad = keypad_key(key.scancode); pad != 0) {
        return pad;
    }
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) {
        return static_cast<uint8_t>('A' + (key.sym - SDLK_a));
    }
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9) {
        return static_cast<uint8_t>('1' + (key.scancode - SDL_SCANCODE_1));
    }
    if (key.scancode == SDL_SCANCODE_0) {
        return '0';
    }
    return other_key(key.sym);
}

// What holds before SDL starts its video: SIGINT and SIGTERM are the program's own (they ask
// for the close command), and X errors are reported, not fatal.
void prepare_sdl() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    sdl_x11::handle_x_errors();
}

}  // namespace

// The data files in the current directory, the settings also in the XDG settings directory.
SdlPlatform::SdlPlatform()
    : files_(
          {"", platform::system_settings_dir(), platform::SettingsPlaces::RunAndSettingsDir, ""}) {
    prepare_sdl();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "hoxen-glimp: SDL: %s\n", SDL_GetError());
    }
    // Gamepads are welcome, not needed: the game runs on without them.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    // On X11 the window surface goes straight through the window system, in shared memory.
    // Otherwise SDL would upload it through an OpenGL texture, which without a graphics card
    // means a software OpenGL with a thread per core: three to five times the processor time
    // and 85 MiB more memory. Drivers without a surface of their own keep that upload.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // The X server's own events tell the window's real size.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    wave_ = make_sdl_wave_out();
}

SdlPlatform::~SdlPlatform() {
#ifdef HG_MEASURE_TICKS
    sdl_measure::log_underruns(static_cast<SdlWaveOut&>(*wave_).underruns());
#endif
    wave_.reset();
    pads_.reset();
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_Quit();
}

void SdlPlatform::on_sudden_end(std::function<void()> save) {
    sdl_x11::set_last_words(std::move(save));
}

void SdlPlatform::request_close() {
    close_requested.store(true);
}

bool SdlPlatform::take_close_request() {
    return close_requested.exchange(false);
}

bool SdlPlatform::close_pending() {
    return close_requested.load();
}

// ---------------------------------------------------------------- the window

// The player may resize and maximise the window, down to the first row's size.
bool SdlPlatform::create_window(const char* caption, int32_t client_w, int32_t client_h) {
    window_ = SDL_CreateWindow(caption, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, client_w,
                               client_h, SDL_WINDOW_RESIZABLE);
    caption_ = caption;
    if (window_ == nullptr) {
        std::fprintf(stderr, "hoxen-glimp: SDL window: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, client_w, client_h);
    client_w_ = client_w;
    client_h_ = client_h;
    if (SDL_Rect area; sdl_x11::client_area(window_, &area)) {
        client_w_ = area.w;
        client_h_ = area.h;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) {
        std::fprintf(stderr, "hoxen-glimp: SDL window surface: %s\n", SDL_GetError());
        return false;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
    return true;
}

void SdlPlatform::set_icon(int32_t w, int32_t h, const uint8_t* rgba) {
    if (window_ == nullptr || rgba == nullptr || w <= 0 || h <= 0) {
        return;
    }
    // SDL only reads the pixels here.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), w, h, 32,
                                                           w * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon != nullptr) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
}

// Where the client area really is: SDL's own idea of the position can still be the one it
// asked for before the window manager placed the window.
platform::WindowRect SdlPlatform::window_rect() {
    int x = 0, y = 0, w = 0, h = 0;
    if (SDL_Rect area; sdl_x11::client_area(window_, &area)) {
        return {area.x, area.y, area.x + area.w, area.y + area.h};
    }
    if (window_ != nullptr) {
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowSize(window_, &w, &h);
    }
    return {x, y, x + w, y + h};
}

// A maximised window keeps its size and place until the window manager has restored it;
// the window's frame changes with it, so the window is placed only after that.
void SdlPlatform::restore_from_maximised() {
    SDL_RestoreWindow(window_);
    const uint64_t give_up = SDL_GetTicks64() + RESTORE_WAIT_MS;
    while ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0 &&
           SDL_GetTicks64() < give_up) {
        SDL_Delay(5);
        SDL_PumpEvents();
    }
    SDL_Delay(20);
    SDL_PumpEvents();
}

void SdlPlatform::place_window(int32_t left, int32_t top, int32_t client_w, int32_t client_h) {
    if (window_ == nullptr) {
        return;
    }
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0) {
        restore_from_maximised();
    }
    SDL_SetWindowSize(window_, client_w, client_h);
    SDL_SetWindowPosition(window_, left, top);
}

// The window's pixels as an ARGB image: the window surface itself when its pixels are
// 0x??RRGGBB words (the usual X11 and Wayland formats), otherwise a picture of our own that
// show_image converts into the surface. Either way it still holds what was shown last. Only
// the part of the surface that the client area really has is drawn on.
SdlPlatform::WindowImage SdlPlatform::begin_image() {
    WindowImage w;
    w.surface = window_ != nullptr ? SDL_GetWindowSurface(window_) : nullptr;
    if (w.surface == nullptr || w.surface->w <= 0 || w.surface->h <= 0) {
        return w;
    }
    const SDL_PixelFormat* f = w.surface->format;
    w.direct = f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000 && f->Gmask == 0x0000FF00 &&
               f->Bmask == 0x000000FF;
    if (w.direct) {
        if (SDL_MUSTLOCK(w.surface) && SDL_LockSurface(w.surface) != 0) {
            return w;
        }
        w.image = {static_cast<uint32_t*>(w.surface->pixels), w.surface->w, w.surface->h,
                   w.surface->pitch / 4};
        w.image.width = std::min(w.image.width, client_w_);
        w.image.height = std::min(w.image.height, client_h_);
    } else {
        const size_t n = static_cast<size_t>(w.surface->w) * static_cast<size_t>(w.surface->h);
        if (own_.size() != n) {
            own_.assign(n, platform::ARGB_BLACK);
        }
        w.image = {own_.data(), std::min(w.surface->w, client_w_),
                   std::min(w.surface->h, client_h_), w.surface->w};
    }
    w.ok = true;
    return w;
}

void SdlPlatform::show_image(const WindowImage& w) {
    if (w.direct) {
        if (SDL_MUSTLOCK(w.surface)) {
            SDL_UnlockSurface(w.surface);
        }
    } else if (w.image.width > 0 && w.image.height > 0) {
        SDL_ConvertPixels(w.image.width, w.image.height, SDL_PIXELFORMAT_ARGB8888, w.image.pixels,
                          w.image.pitch * 4, w.surface->format->format, w.surface->pixels,
                          w.surface->pitch);
    }
    SDL_UpdateWindowSurface(window_);
}

platform::ScreenPlace SdlPlatform::screen_in(const platform::ArgbImage& image) const {
    return platform::place_on_screen(shown_.picture, image.width, image.height,
                                     full_ ? logical_w_ : 0, full_ ? logical_h_ : 0);
}

void SdlPlatform::present(const platform::Picture& picture) {
#ifdef HG_MEASURE_TICKS
    const sdl_measure::PresentTimer timer;
#endif
    const WindowImage w = begin_image();
    if (!w.ok) {
        return;
    }
    platform::show_picture(&shown_, picture, w.image, full_ ? logical_w_ : 0,
                           full_ ? logical_h_ : 0);
    show_image(w);
#ifdef HG_MEASURE_TICKS
    sdl_measure::log_present();
#endif
}

// The text goes over the picture on the window, in white on black; the next presentation
// covers it again.
void SdlPlatform::draw_text(int32_t x, int32_t y, const char* utf8) {
    if (platform::text_width(utf8, platform::TEXT_SCALE) == 0) {
        return;
    }
    const WindowImage w = begin_image();
    if (!w.ok) {
        return;
    }
    platform::draw_text_on_screen(w.image, screen_in(w.image), x, y, utf8);
    show_image(w);
}

void SdlPlatform::show_cursor(bool shown) {
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// ---------------------------------------------------------------- full screen

bool SdlPlatform::fullscreen_available() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0 ||
        std::strcmp(driver, "offscreen") == 0) {
        return false;  // no real display behind these
    }
    return SDL_GetNumVideoDisplays() > 0 && SDL_GetNumDisplayModes(0) > 0;
}

bool SdlPlatform::enter_fullscreen(int32_t w, int32_t h, int32_t /*bpp*/, int32_t /*row*/) {
    if (window_ == nullptr) {
        return false;
    }
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(display, &desktop) != 0 || desktop.w < w || desktop.h < h) {
        return false;
    }
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        return false;
    }
    // Without a window manager nobody else makes the window cover the screen.
    if (SDL_Rect bounds;
        !sdl_x11::window_manager_present(window_) && SDL_GetDisplayBounds(display, &bounds) == 0) {
        sdl_x11::cover(window_, bounds);
    }
    full_ = true;
    logical_w_ = w;
    logical_h_ = h;
    return true;
}

void SdlPlatform::leave_fullscreen() {
    if (window_ == nullptr) {
        return;
    }
    SDL_SetWindowFullscreen(window_, 0);
    full_ = false;
}

// ---------------------------------------------------------------- timer and messages

bool SdlPlatform::set_timer(uint32_t period_ms) {
    tick_.start(static_cast<double>(SDL_GetTicks64()), period_ms);
    return true;
}

void SdlPlatform::kill_timer() {
    tick_.stop();
}

// A player who started the game from a menu sees no standard error: the window's title says
// it for a while.
void SdlPlatform::show_notice(const std::string& line) {
    if (window_ == nullptr) {
        return;
    }
    SDL_SetWindowTitle(window_, (caption_ + " - " + line).c_str());
    notice_until_ = static_cast<double>(SDL_GetTicks64()) + NOTICE_MS;
}

void SdlPlatform::end_notice(double now) {
    if (notice_until_ > 0 && now >= notice_until_ && window_ != nullptr) {
        SDL_SetWindowTitle(window_, caption_.c_str());
        notice_until_ = 0;
    }
}

void SdlPlatform::clear_keys() {
    std::fill(std::begin(held_), std::end(held_), false);
    pads_->release_all();
}

// A modal box has taken the focus and given it back.
void SdlPlatform::focus_round_trip() {
    clear_keys();
    posted_.push_back({Msg::KillFocus, 0});
    posted_.push_back({Msg::SetFocus, 0});
}

bool SdlPlatform::key_down(uint8_t code, bool alt_held, bool repeat, Message* m) {
    const platform::KeyAction action = platform::key_action(code, alt_held, repeat);
    if (action == platform::KeyAction::Screenshot) {
        show_notice(platform::take_screenshot(shown_.picture));
        return false;
    }
    const std::optional<Message> message = platform::key_message(action, code);
    if (message) {
        *m = *message;
    }
#ifdef HG_MEASURE_TICKS
    if (action == platform::KeyAction::Press) {
        sdl_measure::log_key(code);
    }
#endif
    return message.has_value();
}

// The X server's word on the size where there is one, otherwise SDL's.
bool SdlPlatform::track_client_size(const SDL_Event& e) {
    int w = 0, h = 0;
    const bool from_x = e.type == SDL_SYSWMEVENT && e.syswm.msg != nullptr &&
                        sdl_x11::configured_size(window_, *e.syswm.msg, &w, &h);
    const bool from_sdl = !from_x && e.type == SDL_WINDOWEVENT &&
                          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window_ != nullptr &&
                          e.window.windowID == SDL_GetWindowID(window_) &&
                          !sdl_x11::is_x11(window_);
    if (from_sdl) {
        SDL_GetWindowSize(window_, &w, &h);
    }
    if ((!from_x && !from_sdl) || (w == client_w_ && h == client_h_)) {
        return false;
    }
    client_w_ = w;
    client_h_ = h;
    return true;
}

void SdlPlatform::keep_up(const SDL_Event& e, SdlModalWindow* box) {
    track_client_size(e);
    uint8_t ignored = 0;
    pads_->take(e, &ignored);
    if (e.type != SDL_WINDOWEVENT || window_ == nullptr ||
        e.window.windowID != SDL_GetWindowID(window_)) {
        return;
    }
    if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        SDL_UpdateWindowSurface(window_);
    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        box->bring_forward();
    }
}

bool SdlPlatform::translate(const SDL_Event& e, Message* m) {
    const uint32_t id = window_ != nullptr ? SDL_GetWindowID(window_) : 0;
    if (track_client_size(e)) {
        *m = {Msg::Paint, 0};  // the picture is shown again at the new size
        return true;
    }
    if (uint8_t code = 0; pads_->take(e, &code)) {
        *m = {Msg::KeyDown, code};  // a pad's press is a key press
        return true;
    }
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const uint8_t code = virtual_key(e.key.keysym);
            if (e.key.windowID != id || code == 0) {
                return false;
            }
            held_[code] = e.type == SDL_KEYDOWN;
            if (e.type == SDL_KEYUP) {
                return false;
            }
            return key_down(code, (e.key.keysym.mod & KMOD_ALT) != 0, e.key.repeat != 0, m);
        }
        case SDL_WINDOWEVENT:
            if (e.window.windowID != id) {
                return false;
            }
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    *m = {Msg::SetFocus, 0};
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    clear_keys();  // a key let go elsewhere never comes back up here
                    *m = {Msg::KillFocus, 0};
                    return true;
                case SDL_WINDOWEVENT_EXPOSED:
                    *m = {Msg::Paint, 0};
                    return true;
                case SDL_WINDOWEVENT_CLOSE:
                    *m = {Msg::Close, 0};
                    return true;
                default:
                    return false;
            }
        case SDL_QUIT:
            *m = {Msg::Close, 0};
            return true;
        default:
            return false;
    }
}

Message SdlPlatform::get_message() {
    for (;;) {
        if (!posted_.empty()) {
            const Message m = posted_.front();
            posted_.pop_front();
            return m;
        }
        if (take_close_request()) {
            return {Msg::Close, 0};
        }
        SDL_Event e;
        Message m;
        // Input first: a tick is handed out only when no other message is waiting.
        if (SDL_PollEvent(&e) != 0) {
            if (translate(e, &m)) {
                return m;
            }
            continue;
        }
        const auto now = static_cast<double>(SDL_GetTicks64());
        end_notice(now);
        if (tick_.take(now)) {
#ifdef HG_MEASURE_TICKS
            sdl_measure::log_tick();
#endif
            return {Msg::Timer, 1};
        }
        const double wait = tick_.wait(now, IDLE_WAIT_MS);
        if (SDL_WaitEventTimeout(&e, static_cast<int>(wait)) != 0 && translate(e, &m)) {
            return m;
        }
    }
}

// ---------------------------------------------------------------- the rest

// ---------------------------------------------------------------- the program's platform

namespace {

// How long a server that accepted the connection may take to answer it.
constexpr int X_ANSWER_MS = 5000;

// SDL's video on a real window system: the X server of DISPLAY, else the Wayland compositor
// of WAYLAND_DISPLAY. SDL would otherwise fall back to its offscreen driver, and the game
// would run for ever with no window anyone can see. A driver named in SDL_VIDEODRIVER is
// taken as asked.
bool open_video(std::string* why) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (asked == nullptr || *asked == 0) {
        std::string drivers;
        *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        if (x11 != nullptr && *x11 != 0 && sdl_x11::display_answers(x11, X_ANSWER_MS, why)) {
            drivers = "x11";
        }
        if (wayland != nullptr && *wayland != 0) {
            drivers += drivers.empty() ? "wayland" : ",wayland";
        }
        if (drivers.empty()) {
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<platform::Platform> make_desktop_platform(std::string* why) {
    prepare_sdl();
    if (!open_video(why)) {
        return nullptr;
    }
    return std::make_unique<SdlPlatform>();
}

void request_desktop_close() {
    SdlPlatform::request_close();
}

bool desktop_close_pending() {
    return SdlPlatform::close_pending();
}
