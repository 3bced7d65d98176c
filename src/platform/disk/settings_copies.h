// The settings file on disk, in up to two places: a copy in the settings directory (the
// optional first place) and one in the run directory (the second).
//
// Reading takes the settings-directory copy, else the run-directory one; when both are there
// and the run-directory copy was written later (the other could not be brought up to date),
// the later one. A copy that is there but cannot be used (not a regular file, unreadable) is
// never read and never overwritten.
//
// Writing goes to the run directory, else to the settings directory; a settings-directory
// copy that exists is written too (first). A copy that is a link is written through to its
// target, atomically there. A settings-directory copy that cannot be brought up to date is
// removed, so that it cannot shadow the newer one; one written while the run-directory copy
// could not be replaced is dated after that copy, whatever its date, so that the next start
// reads it. While writing, other runs' writes are held off (a lock on the directories), and
// the merge sees the file as the next start would read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/disk/disk.h"
#include "platform/files.h"

namespace platform {

struct SettingsPaths {
    std::string first;      // the settings-directory copy; "" for none
    std::string second;     // the run-directory copy, or the one chosen file
    std::string first_dir;  // the settings directory, made when the file first goes there
};

// Also removes the temporaries that writes killed before started_at left behind, in a
// directory that no other run is writing in.
bool read_settings_file(Disk& disk, const SettingsPaths& paths, size_t max, int64_t started_at,
                        std::vector<uint8_t>* bytes);
bool write_settings_file(Disk& disk, const SettingsPaths& paths, std::vector<uint8_t> bytes,
                         const SettingsMerge& merge);

// Removes the temporaries "path.XXXXXX" that writes of path killed before started_at left
// behind, where no other run is writing in path's directory just then (a failed atomic
// write leaves none of its own).
void remove_killed_writes(Disk& disk, const std::string& path, int64_t started_at);

}  // namespace platform
