// hg-sdl-faults: the real game on the real SDL backend, with faults the desktop never has,
// so that the end-to-end tests can see the boxes they bring up.
//   --timer-fail N    the first N starts of the frame timer fail
//   --no-fullscreen   the display offers no full screen
//   --x-error         once the game window is up, the X server refuses a request: an event
//                     sent to a window destroyed just before, as SDL's wake-up message to a
//                     window it has just closed can be
#include <cstdlib>
#include <cstring>

#include "../forwarding.h"
#include "refused_request.h"
#include "shell/game.h"

namespace {

class FaultyPlatform final : public ForwardingPlatform {
  public:
    FaultyPlatform(SdlPlatform* sdl, int timer_failures, bool no_fullscreen, bool x_error)
        : ForwardingPlatform(sdl),
          timer_failures_(timer_failures),
          no_fullscreen_(no_fullscreen),
          x_error_(x_error) {}

    bool create_window(const char* caption, int32_t w, int32_t h) override {
        const bool created = sdl_->create_window(caption, w, h);
        if (created && x_error_) {
            make_a_refused_request();
        }
        return created;
    }

    bool set_timer(uint32_t period_ms) override {
        if (timer_failures_ > 0) {
            --timer_failures_;
            return false;
        }
        return sdl_->set_timer(period_ms);
    }
    bool fullscreen_available() override { return !no_fullscreen_ && sdl_->fullscreen_available(); }

  private:
    int timer_failures_;
    bool no_fullscreen_;
    bool x_error_;
};

}  // namespace

int main(int argc, char** argv) {
    int timer_failures = 0;
    bool no_fullscreen = false;
    bool x_error = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timer-fail") == 0 && i + 1 < argc) {
            timer_failures = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--no-fullscreen") == 0) {
            no_fullscreen = true;
        } else if (std::strcmp(argv[i], "--x-error") == 0) {
            x_error = true;
        } else {
            return 2;
        }
    }
    SdlPlatform sdl;
    FaultyPlatform plat(&sdl, timer_failures, no_fullscreen, x_error);
    Game g;
    return WinMain(g, plat);
}
