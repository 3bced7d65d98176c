// hoxen-glimp: the game on the SDL2 backend.
#include <csignal>

#include "platform/sdl/sdl_platform.h"
#include "shell/game.h"

namespace {

// SIGINT and SIGTERM ask for the close command, so the usual shut-down runs and the
// settings are saved. A second signal while that request is still waiting (a message box
// holds the program) ends the program at once.
extern "C" void on_signal(int sig) {
    if (SdlPlatform::close_pending()) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    SdlPlatform::request_close();
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
    SdlPlatform plat;
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    Game g;
    return WinMain(g, plat);
}
