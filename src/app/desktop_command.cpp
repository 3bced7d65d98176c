/*
 * Turns the argument vector into a DesktopCommand, builds the texts that go with it, and runs a
 * recording through the game. Parsing prints nothing and opens no file: a bad line comes back as a
 * value whose message desktop_wrong puts before the usage. The texts are returned as strings, so
 * the caller picks the stream. play_recording accepts a file only after it is read, decoded and
 * matched to the data files, and then sets a PlaybackPlatform between the game and the desktop.
 */
#include "app/desktop_command.h"

#include <string_view>
#include <utility>
#include <vector>

#include "base/trace.h"
#include "platform/disk/system_disk.h"
#include "platform/log.h"
#include "replay/playback.h"
#include "replay/recording.h"
#include "shell/game.h"

namespace {

DesktopCommand wrong(std::string why) {
    return {DesktopCommand::Action::Wrong, "", std::move(why)};
}

}  // namespace

DesktopCommand read_desktop_command(int argc, const char* const* argv) {
    using Action = DesktopCommand::Action;
    // No argument gives the default command, whose action is Play; argv[1] is not touched before
    // this test.
    if (argc <= 1) {
        return {};
    }
    const std::string_view option = argv[1];
    // Counts what follows the option: "--replay a.hgr" has argc 3, so rest is 1.
    const int rest = argc - 2;
    if (option == "--replay") {
        if (rest == 1) {
            // The path is taken as it stands, even with a leading dash: "--replay --help" names a
            // file called "--help".
            return {Action::Replay, argv[2], ""};
        }
        return wrong(rest == 0 ? "--replay needs a file" : "too many arguments");
    }
    if (option == "--help" || option == "-h" || option == "--version") {
        if (rest != 0) {
            return wrong("too many arguments");
        }
        return {option == "--version" ? Action::Version : Action::Help, "", ""};
    }
    // Options are compared whole, so "--replay=a.hgr" ends here as unknown.
    if (option.starts_with("-")) {
        return wrong("unknown option " + std::string(option));
    }
    // A bare file name is refused too; a recording needs --replay before it.
    return wrong("unexpected argument " + std::string(option));
}

std::string desktop_usage() {
    return "usage: hoxen-glimp [--replay FILE]\n"
           "       hoxen-glimp --help | --version\n";
}

std::string desktop_wrong(const DesktopCommand& command) {
    return "hoxen-glimp: " + command.wrong + "\n" + desktop_usage();
}

std::string desktop_version() {
    return replay::build_identity() + "\nbuild: " + replay::build_description() + "\n";
}

namespace {

std::string linux_files() {
    return "Files:\n"
           "  bgm.drm ql8_snd.dat ql8_wav.dat quorl008.wri\n"
           "                 the data files, in the current directory (the installed\n"
           "                 launcher hoxen-glimp changes to them)\n"
           "  quorl008.cfg   the settings: sound, display mode, best lap; in\n"
           "                 $XDG_CONFIG_HOME/hoxen-glimp/ (~/.config/hoxen-glimp/), or in\n"
           "                 the current directory\n"
           "  quorl008-best.hgr, quorl008-last.hgr\n"
           "                 the recordings of the best lap's race and of the last race,\n"
           "                 beside the settings\n"
           "  hoxen-glimp/*.png\n"
           "                 screenshots (F12), in the pictures directory\n"
           "                 ($XDG_PICTURES_DIR, ~/Pictures)\n";
}

// Unlike the Linux list this one has a log file; backslashes are doubled for the string literal.
std::string windows_files() {
    return "Files:\n"
           "  bgm.drm ql8_snd.dat ql8_wav.dat quorl008.wri\n"
           "                 the data files, in the current folder (the Start menu's\n"
           "                 shortcut starts the game in its own folder)\n"
           "  quorl008.cfg   the settings: sound, display mode, best lap; in\n"
           "                 %APPDATA%\\hoxen-glimp\\, or in the current folder\n"
           "  quorl008-best.hgr, quorl008-last.hgr\n"
           "                 the recordings of the best lap's race and of the last race,\n"
           "                 beside the settings\n"
           "  hoxen-glimp.log\n"
           "                 the game's messages when it was not started from a console,\n"
           "                 beside the settings\n"
           "  hoxen-glimp\\*.png\n"
           "                 screenshots (F12), in the Pictures folder\n";
}

}  // namespace

std::string desktop_help(DesktopSystem system) {
    const bool windows = system == DesktopSystem::Windows;
    // The std::string in front lets the literals be joined with +, and each ?: needs its
    // parentheses because + binds tighter.
    return desktop_usage() +
           "\n"
           "Hoxen Glimp!, a 3-D tunnel racer. It plays in a window; the keys are in " +
           (windows ? "README.txt.\n" : "the manual,\nhoxen-glimp(6).\n") +
           "\n"
           "Options:\n"
           "  --replay FILE  plays a recording of a race (.hgr) in the window, in real time;\n"
           "                 the settings are not touched\n"
           "  -h, --help     prints this and ends\n"
           "  --version      prints the version and the build and ends\n"
           "\n" +
           (windows ? windows_files() : linux_files()) +
           "\n"
           "Exit status: 0 when the game ran and ended as the player chose; 1 when it could\n"
           "not run (a data file missing or refused, no display, no window) or did not do\n"
           "what the recording it played holds; 2 for a bad command line or a recording\n"
           "that is refused.\n";
}

int play_recording(platform::Platform& desktop, const char* path) {
    std::vector<uint8_t> bytes;
    replay::ReplayFile file;
    std::string why;
    // An empty why means the file is accepted, so every refusal below must either fill it or
    // return at once.
    const platform::FileFault fault =
        platform::read_named_file(path, replay::MAX_FILE_BYTES, &bytes);
    if (fault == platform::FileFault::Missing) {
        why = "no such file";
    } else if (fault != platform::FileFault::None) {
        return EXIT_USAGE;  // the refusal is in the log already
    } else if (replay::decode_replay(bytes.data(), bytes.size(), &file, &why) &&
               replay::data_files_hash(desktop.files()) != file.header.data_hash) {
        // Reached only when decoding succeeded, since && leaves the header unread otherwise; a
        // failed decode gives its own reason in why.
        why = "recorded on other data files than those of the current directory";
    }
    if (!why.empty()) {
        platform::log_printf("hoxen-glimp: %s: %s", path, why.c_str());
        return EXIT_USAGE;
    }
    replay::PlaybackPlatform plat(file, desktop.files(), &desktop, {.real_time = true});
    // The log and plat are declared before the game, so they outlive it.
    TraceLog log;
    Game g;
    // Must come before WinMain, which returns only when the game has ended.
    replay::follow_playback(g, plat, log);
    WinMain(g, plat);
    // Only divergence counts: a playback that ends early without it still gives 0.
    return plat.diverged() ? 1 : 0;
}
