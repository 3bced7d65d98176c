// The desktop program's command line: what it was asked to do, and the texts it prints for
// --help and a bad command line.
#pragma once

#include <string>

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

// The short usage, for a bad command line (standard error).
std::string desktop_usage();
// --help: the usage, every option, the files and the exit codes (standard output).
std::string desktop_help();
