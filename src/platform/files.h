// The files of a run: the data files of the run directory, read whole, and the settings
// file, read from its places and written atomically. The game reaches them only through
// this service, which each platform provides: on disk (posix/), in memory (for the fuzzers
// and the unit tests), in the browser's storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Why a file was not read.
enum class FileFault : uint8_t {
    None,        // it was read
    Missing,     // there is no such file
    NotRegular,  // a directory, a FIFO, a device, a socket
    Unreadable,  // it is there but cannot be opened or read
    TooLarge,    // it holds more than its cap
};

// "NAME: not a regular file, not read" and the like; "" for None and Missing.
std::string refusal_line(const char* name, FileFault fault, size_t cap);
// Writes the refusal line, if there is one, to standard error.
void report_refusal(const char* name, FileFault fault, size_t cap);

// Brings the settings about to be written up to date with the file as it is now (another
// run may have written it since this one read it): on_disk is empty when there is none.
using SettingsMerge =
    std::function<void(const std::vector<uint8_t>& on_disk, std::vector<uint8_t>* bytes)>;

class Files {
  public:
    virtual ~Files() = default;

    // Whether the data file name could be read whole: a regular file that can be read and
    // holds at most cap bytes. A fault other than Missing is reported on standard error.
    virtual FileFault check_data_file(const char* name, size_t cap) = 0;
    // The whole contents of the data file name, at most cap bytes; bytes is left empty on
    // a fault, which is reported as by check_data_file.
    virtual FileFault read_data_file(const char* name, size_t cap, std::vector<uint8_t>* bytes) = 0;

    // The settings file name from the first of its places that holds one: at most max of
    // its first bytes. False when there is none.
    virtual bool read_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) = 0;
    // Writes the settings file to its places, each atomically: a reader sees the old or the
    // new file, never a torn one. Just before, with other runs' writes held off, merge (when
    // given) sees the file as it is now and may change the bytes. False when the settings
    // could be written nowhere.
    virtual bool write_settings(const char* name, std::vector<uint8_t> bytes,
                                const SettingsMerge& merge) = 0;

    // Files kept beside the settings file (the recordings of races), written atomically
    // where the settings are written; false when they cannot be.
    virtual bool write_beside_settings(const char* name, const std::vector<uint8_t>& bytes) = 0;
    virtual bool remove_beside_settings(const char* name) = 0;
    // Such a file, at most max bytes; false when there is none that can be read.
    virtual bool read_beside_settings(const char* name, size_t max,
                                      std::vector<uint8_t>* bytes) = 0;
    // Removes what writes of such a file that were killed left behind (their temporaries),
    // unless another run is writing there now. A service whose writes leave nothing behind
    // has nothing to do.
    virtual void remove_killed_writes_beside(const char* /*name*/) {}
};

// The data file's contents, or false (bytes empty) on any fault.
inline bool read_whole_data_file(Files& files, const char* name, size_t cap,
                                 std::vector<uint8_t>* bytes) {
    return files.read_data_file(name, cap, bytes) == FileFault::None;
}

}  // namespace platform
