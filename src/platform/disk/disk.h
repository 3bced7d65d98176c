// The file service on disk, the same on every system: the data files of a run directory, and
// the settings file in its places, over the few operations a system's own library gives
// (posix/ on Linux and the other POSIX systems, win32/ on Windows).
//
// Only regular files are read: a file is opened without blocking (a FIFO cannot hold the
// game) and checked before a byte is read. The settings file has two places, the settings
// directory and the run directory (settings_copies.h has their rules): it is read from the
// settings directory, else from the run directory; it is written to the run directory, else
// to the settings directory, and a copy in the settings directory is kept up to date. Every
// write goes to a temporary file in the same directory, which is flushed to the disk and
// then put in the old one's place in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"

namespace platform {

enum class SettingsPlaces : uint8_t {
    RunAndSettingsDir,  // the two places above
    OneFile,            // exactly settings_file, nothing else
    None,               // no settings file: read nothing, write nothing
};

struct DiskFilesOptions {
    std::string run_dir;       // where the data files are; "" is the current directory
    std::string settings_dir;  // the settings directory, "" for none (RunAndSettingsDir)
    SettingsPlaces places = SettingsPlaces::RunAndSettingsDir;
    std::string settings_file;  // OneFile
};

// One place of the settings file as it is now.
enum class CopyState : uint8_t { Absent, Usable, Unusable };

struct SettingsCopy {
    std::string path;    // as the place names it
    std::string target;  // where its bytes are: the path with its links followed
    CopyState state = CopyState::Absent;
    FileFault fault = FileFault::None;  // why an unusable copy cannot be used
    bool foreign = false;               // or: it belongs to another user
    int64_t written = 0;                // when it was last written, in the disk's own units
    std::vector<uint8_t> bytes;         // a usable copy's first bytes, as many as asked for
};

// A file found in a directory.
struct DirEntry {
    std::string name;
    bool regular = false;
    int64_t written = 0;
};

// A directory held against other runs' writes until this goes.
class DirLock {
  public:
    virtual ~DirLock() = default;
};

// What a system gives the file service. Paths are UTF-8; times are the disk's own, a later
// time the larger number, one unit the smallest step the disk keeps.
class Disk {
  public:
    virtual ~Disk() = default;

    // Whether path is a regular file of at most cap bytes that can be opened for reading.
    virtual FileFault check_regular(const std::string& path, size_t cap) = 0;
    // The whole file, never more than cap bytes; bytes is empty on a fault.
    virtual FileFault read_regular(const std::string& path, size_t cap,
                                   std::vector<uint8_t>* bytes) = 0;
    // The copy of the settings file at path ("": none) and up to max of its first bytes. With
    // players_only, a copy that belongs to another user is unusable and foreign. One that
    // opens but cannot be read is unusable as well: its settings are not known, so they must
    // not be replaced.
    virtual SettingsCopy look_at(const std::string& path, size_t max, bool players_only) = 0;

    // Writes bytes to path through a temporary file "path.XXXXXX" in the same directory,
    // flushed and then put in path's place: a reader sees either the old or the new file,
    // never a torn one. A failed write leaves no temporary behind.
    virtual bool write_atomically(const std::string& path, const std::vector<uint8_t>& bytes) = 0;
    // Creates path with bytes only if no file has that name yet.
    virtual bool write_new(const std::string& path, const std::vector<uint8_t>& bytes) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual bool remove(const std::string& path) = 0;
    // Makes dir and the directories above it that are missing.
    virtual bool make_dirs(const std::string& dir) = 0;
    // When path was last written; 0 when it cannot be told.
    virtual int64_t written(const std::string& path) = 0;
    virtual bool set_written(const std::string& path, int64_t t) = 0;
    virtual int64_t now() = 0;
    virtual std::vector<DirEntry> entries(const std::string& dir) = 0;

    // What names dir itself, whatever the path ("" when it cannot be opened): two paths of
    // one directory give the same.
    virtual std::string identity(const std::string& dir) = 0;
    // Holds dir against other runs, waiting at most wait_ms; null when it is not had.
    virtual std::unique_ptr<DirLock> lock(const std::string& dir, int wait_ms) = 0;

    // dir and name joined with no second separator when dir ends in one; name alone when dir
    // is "".
    virtual std::string join(const std::string& dir, const std::string& name) = 0;
    // The directory that holds path ("." for a bare name).
    virtual std::string parent_dir(const std::string& path) = 0;
    // The last part of path.
    virtual std::string leaf(const std::string& path) = 0;
};

class DiskFiles : public Files {
  public:
    DiskFiles(DiskFilesOptions options, Disk& disk);

    FileFault check_data_file(const char* name, size_t cap) override;
    FileFault read_data_file(const char* name, size_t cap, std::vector<uint8_t>* bytes) override;
    bool read_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) override;
    bool write_settings(const char* name, std::vector<uint8_t> bytes,
                        const SettingsMerge& merge) override;
    // Beside the settings file: in the settings directory, else the run directory; beside
    // the one settings file; nowhere without settings.
    bool write_beside_settings(const char* name, const std::vector<uint8_t>& bytes) override;
    bool remove_beside_settings(const char* name) override;
    bool read_beside_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) override;
    void remove_killed_writes_beside(const char* name) override;

  private:
    std::string in_run_dir(const char* name) const;
    // Where a file beside the settings goes; false without settings. With make_dir, the
    // settings directory is made when it is not there yet.
    bool beside_settings(const char* name, bool make_dir, std::string* path) const;

    DiskFilesOptions options_;
    Disk& disk_;
    int64_t started_at_;  // temporaries older than this were left by killed writes
};

// A file the player names (a recording to play back): read whole as a data file is, with
// the same refusals, reported under its path.
FileFault read_named_file(Disk& disk, const std::string& path, size_t cap,
                          std::vector<uint8_t>* bytes);

// The screenshot key's picture as a true-colour PNG in dir, which is made when missing:
// named for the local time now (2027-01-04_18-52-05.png), or with -2, -3, ... added when
// that name is taken. The path written, or "" when nothing could be written.
std::string save_screenshot(Disk& disk, const Picture& picture, const std::string& dir,
                            std::time_t now);

// The screenshot key: the picture saved so, and the line that says where it went or why it
// went nowhere (nowhere says why there is no dir), which is also logged.
std::string take_screenshot_into(Disk& disk, const Picture& picture, const std::string& dir,
                                 std::time_t now, const char* nowhere);

}  // namespace platform
