#include "platform/sdl/sdl_x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace sdl_x11 {

namespace {

struct X11Window {
    Display* display = nullptr;
    Window window = 0;
};

bool x11_window(SDL_Window* window, X11Window* x) {
    if (window == nullptr) {
        return false;
    }
    SDL_SysWMinfo info;
    // SDL reads this version to learn the layout of the struct, so it must be set before the call,
    // which otherwise fails.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    x->display = info.info.x11.display;
    x->window = info.info.x11.window;
    return x->display != nullptr && x->window != 0;
}

// Xlib calls this with the error's event; it may make no request of the server itself.
int report_x_error(Display* display, XErrorEvent* error) {
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "hoxen-glimp: X error: %s (request %d.%d, resource 0x%lx)\n", text,
                 error->request_code, error->minor_code, error->resourceid);
    return 0;
}

// Xlib's handlers are the whole program's, whichever connection they serve.
std::function<void()> last_words;
std::thread::id last_words_thread;

// The connection is gone (the server ended, with the session or on its own): nothing more
// can be shown, and Xlib ends the program when this returns. Another thread's loss would
// find the game in the middle of a frame; the game's own thread meets it at its next
// request of the server.
int lose_display(Display* /*display*/) {
    std::fputs("hoxen-glimp: the connection to the X display is lost\n", stderr);
    if (std::this_thread::get_id() == last_words_thread && last_words) {
        std::exchange(last_words, nullptr)();
    }
    return 0;
}

// One attempt to open the display, which may outlive its caller when the server never
// answers: what it finds is shared.
struct Probe {
    std::mutex mutex;
    std::condition_variable done;
    bool answered = false;
    bool opened = false;
};

void open_and_close(const std::string& name, const std::shared_ptr<Probe>& probe) {
    Display* display = XOpenDisplay(name.c_str());
    if (display != nullptr) {
        XCloseDisplay(display);
    }
    const std::lock_guard<std::mutex> lock(probe->mutex);
    probe->answered = true;
    probe->opened = display != nullptr;
    probe->done.notify_all();
}

}  // namespace

bool display_answers(const char* display, int timeout_ms, std::string* why) {
    const std::string name = display != nullptr ? display : "";
    auto probe = std::make_shared<Probe>();
    std::thread(open_and_close, name, probe).detach();
    std::unique_lock<std::mutex> lock(probe->mutex);
    if (!probe->done.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                              [&probe] { return probe->answered; })) {
        *why = "the X server of DISPLAY=" + name + " does not answer";
        return false;
    }
    if (!probe->opened) {
        *why = "cannot open the X display DISPLAY=" + name;
        return false;
    }
    return true;
}

void handle_x_errors() {
    XSetErrorHandler(report_x_error);
    XSetIOErrorHandler(lose_display);
}

void set_last_words(std::function<void()> words) {
    last_words = std::move(words);
    last_words_thread = std::this_thread::get_id();
}

bool is_x11(SDL_Window* window) {
    X11Window x;
    return x11_window(window, &x);
}

bool client_area(SDL_Window* window, SDL_Rect* area) {
    X11Window x;
    XWindowAttributes attributes;
    if (!x11_window(window, &x) || XGetWindowAttributes(x.display, x.window, &attributes) == 0) {
        return false;
    }
    int left = 0, top = 0;
    Window child = 0;
    // The x and y in attributes are relative to the parent, which can be a window manager's frame,
    // so the client's corner (0, 0) is translated to the root window instead.
    XTranslateCoordinates(x.display, x.window, attributes.root, 0, 0, &left, &top, &child);
    *area = {left, top, attributes.width, attributes.height};
    return true;
}

bool configured_size(SDL_Window* window, const SDL_SysWMmsg& msg, int* w, int* h) {
    X11Window x;
    // The subsystem is tested first because msg.msg is a union, whose x11 member means something
    // only for X11.
    if (msg.subsystem != SDL_SYSWM_X11 || msg.msg.x11.event.type != ConfigureNotify ||
        !x11_window(window, &x) || msg.msg.x11.event.xconfigure.window != x.window) {
        return false;
    }
    *w = msg.msg.x11.event.xconfigure.width;
    *h = msg.msg.x11.event.xconfigure.height;
    return true;
}

bool window_manager_present(SDL_Window* window) {
    X11Window x;
    if (!x11_window(window, &x)) {
        return false;
    }
    // An EWMH window manager names its check window on the root window.
    const Atom check = XInternAtom(x.display, "_NET_SUPPORTING_WM_CHECK", True);
    // With only_if_exists True, None means that no client has ever created the name on this
    // server.
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(x.display, DefaultRootWindow(x.display), check, 0, 1, False,
                                       XA_WINDOW, &type, &format, &items, &after, &data);
    // A missing property also gives Success, but with type None and no items.
    const bool present = got == Success && type == XA_WINDOW && items == 1;
    if (data != nullptr) {
        XFree(data);
    }
    return present;
}

void cover(SDL_Window* window, const SDL_Rect& bounds) {
    X11Window x;
    if (!x11_window(window, &x)) {
        return;
    }
    XMoveResizeWindow(x.display, x.window, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                      static_cast<unsigned>(bounds.h));
    XRaiseWindow(x.display, x.window);
    // Xlib buffers requests; without the flush these two could wait until a later call.
    XFlush(x.display);
}

}  // namespace sdl_x11
