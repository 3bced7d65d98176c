#include "platform/web/lockstep.h"

namespace platform {

bool LockstepPlatform::create_window(const char* caption, int32_t client_w, int32_t client_h) {
    screen_.create(caption, client_w, client_h);
    return headless_.create_window(caption, client_w, client_h);
}

void LockstepPlatform::set_icon(int32_t w, int32_t h, const uint8_t* rgba) {
    screen_.set_icon(w, h, rgba);
    headless_.set_icon(w, h, rgba);
}

void LockstepPlatform::place_window(int32_t left, int32_t top, int32_t client_w, int32_t client_h) {
    screen_.place(left, top, client_w, client_h);
    headless_.place_window(left, top, client_w, client_h);
}

// The page stays as it is; the row's screen is shown in the window's place.
bool LockstepPlatform::enter_fullscreen(int32_t w, int32_t h, int32_t bpp, int32_t row) {
    if (!headless_.enter_fullscreen(w, h, bpp, row)) {
        return false;
    }
    screen_.place(0, 0, w, h);
    return true;
}

}  // namespace platform
