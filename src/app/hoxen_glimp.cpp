// hoxen-glimp: the game on the desktop.
//   hoxen-glimp                plays; every race is recorded beside the settings file
//   hoxen-glimp --replay FILE  plays a recording in the window, in real time
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/trace.h"
#include "platform/posix/posix_files.h"
#include "platform/sdl/desktop.h"
#include "replay/playback.h"
#include "replay/recording.h"
#include "shell/game.h"

namespace {

constexpr int EXIT_USAGE = 2;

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
        std::fprintf(stderr, "hoxen-glimp: %s: %s\n", path, why.c_str());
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
    const bool replaying = argc == 3 && std::strcmp(argv[1], "--replay") == 0;
    if (argc != 1 && !replaying) {
        std::fprintf(stderr, "usage: hoxen-glimp [--replay FILE]\n");
        return EXIT_USAGE;
    }
    const std::unique_ptr<platform::Platform> desktop = make_desktop_platform();
    catch_signals();
    return replaying ? play_back(*desktop, argv[2]) : replay::play_keeping_races(*desktop);
}
