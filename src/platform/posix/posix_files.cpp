/*
 * Serves a run's data files and settings from the file system. Data files are found by name in the
 * run directory, and the result of each check or read goes through report_refusal before it is
 * returned. Settings calls first turn options_.places into paths, fail if there is no place for
 * settings, and leave the actual reading and writing to the posix functions. The start time taken
 * in the constructor is shared by reading settings and by clearing up killed writes.
 */
#include "platform/posix/posix_files.h"

#include <unistd.h>

#include "platform/posix/posix_io.h"
#include "platform/posix/posix_settings.h"

namespace platform {

// The directories "/data" and "/data/" both give "/data/x" for x; an empty one gives x alone,
// relative to the current directory.
std::string join_path(const std::string& dir, const char* name) {
    if (dir.empty()) {
        return name;
    }
    if (dir.back() == '/') {
        return dir + name;
    }
    return dir + "/" + name;
}

// Takes a complete path, not a name in the run directory, and so reports the refusal under that
// path.
FileFault read_named_file(const std::string& path, size_t cap, std::vector<uint8_t>* bytes) {
    const FileFault fault = posix::read_regular(path, cap, bytes);
    report_refusal(path.c_str(), fault, cap);
    return fault;
}

PosixFiles::PosixFiles(PosixFilesOptions options) : options_(std::move(options)) {
    clock_gettime(CLOCK_REALTIME, &started_at_);
}

std::string PosixFiles::in_run_dir(const char* name) const {
    return join_path(options_.run_dir, name);
}

FileFault PosixFiles::check_data_file(const char* name, size_t cap) {
    posix::Fd fd;
    const FileFault fault = posix::open_regular(in_run_dir(name), cap, &fd);
    report_refusal(name, fault, cap);
    return fault;
}

FileFault PosixFiles::read_data_file(const char* name, size_t cap, std::vector<uint8_t>* bytes) {
    const FileFault fault = posix::read_regular(in_run_dir(name), cap, bytes);
    report_refusal(name, fault, cap);
    return fault;
}

// Fills the three paths by position. OneFile sets only the middle one and ignores name. Otherwise
// the first is name in the settings directory, the middle one name in the run directory and the
// last the settings directory itself; without a settings directory the first and last stay empty.
bool PosixFiles::settings_paths(const char* name, posix::SettingsPaths* paths) const {
    switch (options_.places) {
        case SettingsPlaces::None:
            return false;
        case SettingsPlaces::OneFile:
            *paths = {"", options_.settings_file, ""};
            return true;
        case SettingsPlaces::RunAndSettingsDir:
            break;
    }
    const std::string& dir = options_.settings_dir;
    *paths = {dir.empty() ? std::string() : join_path(dir, name), in_run_dir(name), dir};
    return true;
}

bool PosixFiles::read_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) {
    posix::SettingsPaths paths;
    return settings_paths(name, &paths) &&
           posix::read_settings_file(paths, max, started_at_, bytes);
}

bool PosixFiles::write_settings(const char* name, std::vector<uint8_t> bytes,
                                const SettingsMerge& merge) {
    posix::SettingsPaths paths;
    return settings_paths(name, &paths) &&
           posix::write_settings_file(paths, std::move(bytes), merge);
}

// Picks the directory that holds the settings: that of the single file, else the settings
// directory, else the run directory. With make_dir the settings directory is created if needed,
// and a failure there returns false although path is already set.
bool PosixFiles::beside_settings(const char* name, bool make_dir, std::string* path) const {
    switch (options_.places) {
        case SettingsPlaces::None:
            return false;
        case SettingsPlaces::OneFile:
            *path = join_path(posix::parent_dir(options_.settings_file), name);
            return true;
        case SettingsPlaces::RunAndSettingsDir:
            break;
    }
    if (options_.settings_dir.empty()) {
        *path = in_run_dir(name);
        return true;
    }
    *path = join_path(options_.settings_dir, name);
    return !make_dir || posix::make_dirs(options_.settings_dir);
}

bool PosixFiles::write_beside_settings(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path;
    // Only writing asks for the directory to be made; reading and removing just fail when it is
    // absent and leave no empty directory behind.
    return beside_settings(name, true, &path) && posix::write_atomically(path, bytes);
}

bool PosixFiles::remove_beside_settings(const char* name) {
    std::string path;
    return beside_settings(name, false, &path) && unlink(path.c_str()) == 0;
}

bool PosixFiles::read_beside_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) {
    std::string path;
    // Cleared first, so the caller finds no old content even when there is no place for settings
    // and nothing is read.
    bytes->clear();
    return beside_settings(name, false, &path) &&
           posix::read_regular(path, max, bytes) == FileFault::None;
}

void PosixFiles::remove_killed_writes_beside(const char* name) {
    std::string path;
    if (beside_settings(name, false, &path)) {
        posix::remove_killed_writes(path, started_at_);
    }
}

}  // namespace platform
