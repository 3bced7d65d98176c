// hoxen-glimp: the game on the desktop.
//   hoxen-glimp                plays; every race is recorded beside the settings file
//   hoxen-glimp --replay FILE  plays a recording in the window, in real time
//   hoxen-glimp --help | --version
#include <csignal>
#include <cstdio>
#include <string>

#include "app/desktop_command.h"
#include "platform/log.h"
#include "platform/sdl/desktop.h"
#include "replay/recording.h"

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

void catch_signals() {
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const DesktopCommand command = read_desktop_command(argc, argv);
    using Action = DesktopCommand::Action;
    switch (command.action) {
        case Action::Help:
            std::fputs(desktop_help().c_str(), stdout);
            return EXIT_PLAYED;
        case Action::Version:
            std::fputs(desktop_version().c_str(), stdout);
            return EXIT_PLAYED;
        case Action::Wrong:
            std::fputs(desktop_wrong(command).c_str(), stderr);
            return EXIT_USAGE;
        case Action::Play:
        case Action::Replay:
            break;
    }
    std::string why;
    const std::unique_ptr<platform::Platform> desktop = make_desktop_platform(&why);
    if (desktop == nullptr) {
        platform::log_printf("hoxen-glimp: no display: %s", why.c_str());
        return EXIT_NOT_RUN;
    }
    catch_signals();
    return command.action == Action::Replay ? play_recording(*desktop, command.replay_path.c_str())
                                            : replay::play_keeping_races(*desktop);
}
