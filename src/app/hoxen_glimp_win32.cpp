// hoxen-glimp.exe: the game on Windows, the same command line as on Linux.
//   hoxen-glimp                plays; every race is recorded beside the settings file
//   hoxen-glimp --replay FILE  plays a recording in the window, in real time
//   hoxen-glimp --help | --version
//
// A program of the GUI subsystem has no console of its own. Its lines go to the standard
// error it was given (a redirection, a pipe, wine's terminal), else to the console it was
// started from, else to hoxen-glimp.log beside the settings, made afresh at the first line
// of each run. --help, --version and a bad command line go to standard output and error
// in the same way, or into a message box when there is neither.
#include <cstdio>
#include <string>
#include <vector>

#include "app/desktop_command.h"
#include "platform/disk/system_disk.h"
#include "platform/log.h"
#include "platform/win32/disk/utf16.h"
#include "platform/win32/win32_platform.h"
#include "replay/recording.h"

// After the platform's headers, whose IDOK and the like windows.h would make macros.
#include <windows.h>

#include <shellapi.h>

namespace {

Win32Platform* running = nullptr;
std::FILE* log_file = nullptr;

// Whether handle is something a line can be written to.
bool usable(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// Standard output and error as the program was given them, else the console of the program
// that started it; false when there is neither.
bool find_standard_streams() {
    if (usable(GetStdHandle(STD_ERROR_HANDLE))) {
        return true;
    }
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) {
        return false;
    }
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
    // The lines are UTF-8.
    SetConsoleOutputCP(CP_UTF8);
    return true;
}

void to_log_file(const char* line) {
    if (log_file == nullptr) {
        const std::string dir = platform::system_settings_dir();
        if (dir.empty() || !platform::system_disk().make_dirs(dir)) {
            return;
        }
        const std::string path = platform::system_disk().join(dir, "hoxen-glimp.log");
        log_file = _wfopen(platform::win32::wide(path).c_str(), L"wb");
        if (log_file == nullptr) {
            return;
        }
    }
    std::fprintf(log_file, "%s\n", line);
    std::fflush(log_file);
}

// Ctrl+C, Ctrl+Break and the console's close ask for the close command, so that the usual
// shut-down runs and the settings are saved. The system ends the program once this returns
// for the console's close: the game has its tick's worth and more to finish.
BOOL WINAPI on_console_event(DWORD event) {
    if (running == nullptr) {
        return FALSE;
    }
    running->request_close();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        Sleep(2000);
    }
    return TRUE;
}

std::vector<std::string> arguments() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        args.push_back(platform::win32::utf8(argv[i]));
    }
    LocalFree(argv);
    return args;
}

// Text for the player: on standard output or error, or in a box when there is neither.
void tell(bool streams, std::FILE* to, const std::string& text, bool wrong) {
    if (streams) {
        std::fputs(text.c_str(), to);
        std::fflush(to);
        return;
    }
    MessageBoxW(nullptr, platform::win32::wide(text).c_str(), L"Hoxen Glimp!",
                MB_OK | (wrong ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int /*show*/) {
    const bool streams = find_standard_streams();
    platform::binary_standard_streams();
    if (!streams) {
        platform::set_log_sink(to_log_file);
    }
    const std::vector<std::string> args = arguments();
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    const DesktopCommand command = read_desktop_command(static_cast<int>(argv.size()), argv.data());
    using Action = DesktopCommand::Action;
    switch (command.action) {
        case Action::Help:
            tell(streams, stdout, desktop_help(DesktopSystem::Windows), false);
            return EXIT_PLAYED;
        case Action::Version:
            tell(streams, stdout, desktop_version(), false);
            return EXIT_PLAYED;
        case Action::Wrong:
            tell(streams, stderr, desktop_wrong(command), true);
            return EXIT_USAGE;
        case Action::Play:
        case Action::Replay:
            break;
    }
    Win32Platform desktop(instance);
    running = &desktop;
    SetConsoleCtrlHandler(on_console_event, TRUE);
    const int result = command.action == Action::Replay
                           ? play_recording(desktop, command.replay_path.c_str())
                           : replay::play_keeping_races(desktop);
    SetConsoleCtrlHandler(on_console_event, FALSE);
    running = nullptr;
    if (log_file != nullptr) {
        std::fclose(log_file);
    }
    return result;
}
