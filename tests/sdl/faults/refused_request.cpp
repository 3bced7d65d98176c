/*
 * Makes a window, destroys it and still sends it an event, which the server answers with an error.
 */
#include "refused_request.h"

#include <X11/Xlib.h>

void make_a_refused_request() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return;
    }
    const Window gone =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(display, gone);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gone;
    event.xclient.format = 32;
    XSendEvent(display, gone, False, NoEventMask, &event);
    // Xlib buffers requests; the sync sends them and brings the error in before the connection
    // closes.
    XSync(display, False);
    XCloseDisplay(display);
}
