// The desktop program's command line: what it was asked to do, the texts it prints for
// --help and a bad command line, and the playing of a recording in the window; alike on
// Linux and Windows but for where the files are.
#pragma once

#include <string>

#include "platform/platform.h"

// How the program ends: the game ran and ended as the player chose; it could not run (a
// data file missing or refused, no display, no window); the command line was wrong.
constexpr int EXIT_PLAYED = 0;
constexpr int EXIT_NOT_RUN = 1;
constexpr int EXIT_USAGE = 2;

struct DesktopCommand {
    enum class Action { Play, Replay, Help, Version, Wrong } action = Action::Play;
    std::string replay_path;  // for Replay
    std::string wrong;        // for Wrong: what was wrong, one line
};

DesktopCommand read_desktop_command(int argc, const char* const* argv);

// The system the desktop program runs on, for the files --help names.
enum class DesktopSystem { Linux, Windows };

// The short usage, for a bad command line (standard error).
std::string desktop_usage();
// A bad command line: what was wrong, then the usage (standard error).
std::string desktop_wrong(const DesktopCommand& command);
// --version: the version the recordings carry, and the build (standard output).
std::string desktop_version();
// --help: the usage, every option, the files and the exit codes (standard output).
std::string desktop_help(DesktopSystem system = DesktopSystem::Linux);

// --replay FILE: the recording played in the window with its sound; the settings file is
// not touched. The exit code: EXIT_USAGE for a file that is refused, 1 when playback left
// the recording.
int play_recording(platform::Platform& desktop, const char* path);
