// hg-sdl-faults: the real game on the real SDL backend, with faults the desktop never has,
// so that the end-to-end tests can see the boxes they bring up.
//   --timer-fail N    the first N starts of the frame timer fail
//   --no-fullscreen   the display offers no full screen
#include <cstdlib>
#include <cstring>

#include "../forwarding.h"
#include "shell/game.h"

namespace {

class FaultyPlatform final : public ForwardingPlatform {
  public:
    FaultyPlatform(SdlPlatform* sdl, int timer_failures, bool no_fullscreen)
        : ForwardingPlatform(sdl), timer_failures_(timer_failures), no_fullscreen_(no_fullscreen) {}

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
};

}  // namespace

int main(int argc, char** argv) {
    int timer_failures = 0;
    bool no_fullscreen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timer-fail") == 0 && i + 1 < argc) {
            timer_failures = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--no-fullscreen") == 0) {
            no_fullscreen = true;
        } else {
            return 2;
        }
    }
    SdlPlatform sdl;
    FaultyPlatform plat(&sdl, timer_failures, no_fullscreen);
    Game g;
    return WinMain(g, plat);
}
