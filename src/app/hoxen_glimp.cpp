// hoxen-glimp: the game on the desktop.
//   hoxen-glimp                plays; every race is recorded beside the settings file
//   hoxen-glimp --replay FILE  plays a recording in the window, in real time
//   hoxen-glimp --help | --version
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/desktop_command.h"
#include "base/trace.h"
#include "platform/log.h"
#include "platform/posix/posix_files.h"
#include "platform/sdl/desktop.h"
#include "replay/playback.h"
#include "replay/recording.h"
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

void catch_signals() {
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &action, nullptr);
    }
}

// A recording played in the window with its sound; the settings file is not touched.
int play_back(platform::Platform& desktop, const char* path) {
    std::vector<uint8_t> bytes;
    replay::ReplayFile file;
    std::string why;
    const platform::FileFault fault =
        platform::read_named_file(path, replay::MAX_FILE_BYTES, &bytes);
    if (fault == platform::FileFault::Missing) {
        why = "no such file";
    } else if (fault != platform::FileFault::None) {
        return EXIT_USAGE;  // the refusal is on standard error already
    } else if (replay::decode_replay(bytes.data(), bytes.size(), &file, &why) &&
               replay::data_files_hash(desktop.files()) != file.header.data_hash) {
        why = "recorded on other data files than those of the current directory";
    }
    if (!why.empty()) {
        platform::log_printf("hoxen-glimp: %s: %s", path, why.c_str());
        return EXIT_USAGE;
    }
    replay::PlaybackPlatform plat(file, desktop.files(), &desktop, {.real_time = true});
    TraceLog log;
    Game g;
    replay::follow_playback(g, plat, log);
    WinMain(g, plat);
    return plat.diverged() ? 1 : 0;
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
            std::printf("%s\nbuild: %s\n", replay::build_identity().c_str(),
                        replay::build_description().c_str());
            return EXIT_PLAYED;
        case Action::Wrong:
            std::fprintf(stderr, "hoxen-glimp: %s\n%s", command.wrong.c_str(),
                         desktop_usage().c_str());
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
    return command.action == Action::Replay ? play_back(*desktop, command.replay_path.c_str())
                                            : replay::play_keeping_races(*desktop);
}
