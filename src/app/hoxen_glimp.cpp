// hoxen-glimp: the game on the desktop.
#include <csignal>

#include "platform/sdl/desktop.h"
#include "shell/game.h"

namespace {

// SIGINT, SIGTERM and SIGHUP ask for the close command, so the usual shut-down runs and the
// settings are saved. A second signal while that request is still waiting (a message box
// holds the program) ends the program at once.
extern "C" void on_signal(int sig) {
    if (desktop_close_pending()) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    request_desktop_close();
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
    const std::unique_ptr<platform::Platform> plat = make_desktop_platform();
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
    Game g;
    return WinMain(g, *plat);
}
