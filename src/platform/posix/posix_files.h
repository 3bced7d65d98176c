// The file service on disk: the data files of a run directory, and the settings file in
// its places.
//
// Only regular files are read: a file is opened without blocking (a FIFO cannot hold the
// game) and checked before a byte is read. The settings file has two places, the settings
// directory and the run directory (posix_settings.h has their rules): it is read from the
// settings directory, else from the run directory; it is written to the run directory, else
// to the settings directory, and a copy in the settings directory is kept up to date. Every
// write goes to a temporary file in the same directory, which is synced and then renamed
// over the old one.
#pragma once

#include <time.h>

#include <string>

#include "platform/files.h"
#include "platform/posix/posix_settings.h"

namespace platform {

enum class SettingsPlaces : uint8_t {
    RunAndSettingsDir,  // the two places above
    OneFile,            // exactly settings_file, nothing else
    None,               // no settings file: read nothing, write nothing
};

struct PosixFilesOptions {
    std::string run_dir;       // where the data files are; "" is the current directory
    std::string settings_dir;  // the settings directory, "" for none (RunAndSettingsDir)
    SettingsPlaces places = SettingsPlaces::RunAndSettingsDir;
    std::string settings_file;  // OneFile
};

class PosixFiles final : public Files {
  public:
    explicit PosixFiles(PosixFilesOptions options);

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
    // The settings file's places; false when there are none.
    bool settings_paths(const char* name, posix::SettingsPaths* paths) const;
    // Where a file beside the settings goes; false without settings. With make_dir, the
    // settings directory is made when it is not there yet.
    bool beside_settings(const char* name, bool make_dir, std::string* path) const;

    PosixFilesOptions options_;
    timespec started_at_ = {};  // temporaries older than this were left by killed writes
};

// A file the player names (a recording to play back): read whole as a data file is, with
// the same refusals, reported on standard error under its path.
FileFault read_named_file(const std::string& path, size_t cap, std::vector<uint8_t>* bytes);

// dir/name, with no second separator when dir ends in one; name alone when dir is "".
std::string join_path(const std::string& dir, const char* name);

}  // namespace platform
