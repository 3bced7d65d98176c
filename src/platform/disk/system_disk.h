// The disk of the system the program was built for. The library of that system's file
// service (posix/ or win32/) defines these; a program links the one of its system, so that
// no program and no backend needs to ask which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/platform.h"

namespace platform {

// The one disk of the system; it keeps no state of a run.
Disk& system_disk();

// A file the player names, read as read_named_file reads it from the system's disk.
inline FileFault read_named_file(const std::string& path, size_t cap, std::vector<uint8_t>* bytes) {
    return read_named_file(system_disk(), path, cap, bytes);
}

// A stream the player hands over to be read (a tool's key timeline): a regular file as
// read_regular reads it, or a pipe (waited for as any reader of one waits), or standard
// input for "-", to its end; never more than cap bytes. A device or a directory is refused.
FileFault read_input(const std::string& path, size_t cap, std::vector<uint8_t>* bytes);

// A file a tool writes its output to (a trace, a frame, the audio): a new file, or a regular
// file that is there, emptied. A pipe (which would hold the writer until someone reads it),
// a device or a directory is refused and left as it is: null, or false, with the reason.
std::FILE* open_output(const std::string& path, std::string* why);
bool write_output(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why);

// Where this system keeps a program's settings: the XDG settings directory on Linux,
// %APPDATA%\hoxen-glimp on Windows; "" when there is none.
std::string system_settings_dir();

// The screenshot key: picture written into the player's pictures directory. The line that
// says where it went (or why it went nowhere), which is also logged.
std::string take_screenshot(const Picture& picture);

// Standard output and standard error carry bytes as they are given: no line end becomes
// another (Windows' text mode would write each \n as \r\n).
void binary_standard_streams();

}  // namespace platform
