/*
 * Turns a file name into a path by the places in the options, then hands the work to the Disk or
 * to the settings-copy functions. Data files resolve against the run directory and log a refusal.
 * The settings calls first build a SettingsPaths and stop with false when there are no places.
 * Files beside the settings share one path chooser, so that writing, reading and removing agree on
 * the directory. The screenshot functions keep no state: time and directory come from the caller.
 */
#include "platform/disk/disk.h"

#include "platform/disk/settings_copies.h"
#include "platform/log.h"
#include "platform/png/png.h"

namespace platform {

namespace {

// The settings file's places; false when there are none.
bool settings_paths(Disk& disk, const DiskFilesOptions& o, const char* name,
                    const std::string& in_run_dir, SettingsPaths* paths) {
    switch (o.places) {
        case SettingsPlaces::None:
            return false;
        // The one file takes the second place and leaves the first empty, so it is read whoever
        // owns it and no directory is made for it.
        case SettingsPlaces::OneFile:
            *paths = {"", o.settings_file, ""};
            return true;
        case SettingsPlaces::RunAndSettingsDir:
            break;
    }
    // Without a settings directory the first path must stay empty: join would give the bare name,
    // a file in the current directory.
    const std::string& dir = o.settings_dir;
    *paths = {dir.empty() ? std::string() : disk.join(dir, name), in_run_dir, dir};
    return true;
}

// The local time as a file name: 2027-01-04_18-52-05.
std::string local_time_stamp(std::time_t now) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char name[32];
    std::strftime(name, sizeof name, "%Y-%m-%d_%H-%M-%S", &local);
    return name;
}

}  // namespace

// The Disk is held by reference and must outlive this object. The start time comes from the disk's
// own clock because it is compared with the written times of files.
DiskFiles::DiskFiles(DiskFilesOptions options, Disk& disk)
    : options_(std::move(options)), disk_(disk), started_at_(disk.now()) {}

std::string DiskFiles::in_run_dir(const char* name) const {
    return disk_.join(options_.run_dir, name);
}

FileFault DiskFiles::check_data_file(const char* name, size_t cap) {
    const FileFault fault = disk_.check_regular(in_run_dir(name), cap);
    report_refusal(name, fault, cap);
    return fault;
}

FileFault DiskFiles::read_data_file(const char* name, size_t cap, std::vector<uint8_t>* bytes) {
    const FileFault fault = disk_.read_regular(in_run_dir(name), cap, bytes);
    report_refusal(name, fault, cap);
    return fault;
}

// When this returns false, bytes keeps what the caller had in it; read_beside_settings clears it
// instead.
bool DiskFiles::read_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) {
    SettingsPaths paths;
    return settings_paths(disk_, options_, name, in_run_dir(name), &paths) &&
           read_settings_file(disk_, paths, max, started_at_, bytes);
}

bool DiskFiles::write_settings(const char* name, std::vector<uint8_t> bytes,
                               const SettingsMerge& merge) {
    SettingsPaths paths;
    return settings_paths(disk_, options_, name, in_run_dir(name), &paths) &&
           write_settings_file(disk_, paths, std::move(bytes), merge);
}

bool DiskFiles::beside_settings(const char* name, bool make_dir, std::string* path) const {
    switch (options_.places) {
        case SettingsPlaces::None:
            return false;
        case SettingsPlaces::OneFile:
            *path = disk_.join(disk_.parent_dir(options_.settings_file), name);
            return true;
        case SettingsPlaces::RunAndSettingsDir:
            break;
    }
    if (options_.settings_dir.empty()) {
        *path = in_run_dir(name);
        return true;
    }
    *path = disk_.join(options_.settings_dir, name);
    // Only a write asks for the directory to be made. Otherwise the path is given whether or not
    // the directory exists, and the read or remove that follows fails by itself.
    return !make_dir || disk_.make_dirs(options_.settings_dir);
}

bool DiskFiles::write_beside_settings(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path;
    return beside_settings(name, true, &path) && disk_.write_atomically(path, bytes);
}

bool DiskFiles::remove_beside_settings(const char* name) {
    std::string path;
    return beside_settings(name, false, &path) && disk_.remove(path);
}

bool DiskFiles::read_beside_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) {
    std::string path;
    // Cleared here because without settings the read that would empty it is never reached.
    bytes->clear();
    return beside_settings(name, false, &path) &&
           disk_.read_regular(path, max, bytes) == FileFault::None;
}

void DiskFiles::remove_killed_writes_beside(const char* name) {
    std::string path;
    if (beside_settings(name, false, &path)) {
        remove_killed_writes(disk_, path, started_at_);
    }
}

FileFault read_named_file(Disk& disk, const std::string& path, size_t cap,
                          std::vector<uint8_t>* bytes) {
    const FileFault fault = disk.read_regular(path, cap, bytes);
    report_refusal(path.c_str(), fault, cap);
    return fault;
}

std::string save_screenshot(Disk& disk, const Picture& picture, const std::string& dir,
                            std::time_t now) {
    if (dir.empty() || picture.top_left == nullptr || picture.palette == nullptr) {
        return "";
    }
    // The result can be ignored: in a directory that could not be made, the first write_new fails,
    // no file has the name, and the loop ends with "".
    disk.make_dirs(dir);
    const std::vector<uint8_t> png = rgb_png(picture.top_left, picture.row_step, picture.scr_wide,
                                             picture.scr_hight, picture.palette);
    const std::string base = disk.join(dir, local_time_stamp(now));
    constexpr int MAX_SAME_SECOND = 100;
    // Tries X.png, then X-2.png up to X-100.png. write_new refuses a name in use, so an earlier
    // screenshot is never overwritten; with all 100 taken the result is "".
    for (int n = 1; n <= MAX_SAME_SECOND; ++n) {
        const std::string path = n == 1 ? base + ".png" : base + "-" + std::to_string(n) + ".png";
        if (disk.write_new(path, png)) {
            return path;
        }
        if (!disk.exists(path)) {
            break;  // not taken, just not writable
        }
    }
    return "";
}

std::string take_screenshot_into(Disk& disk, const Picture& picture, const std::string& dir,
                                 std::time_t now, const char* nowhere) {
    std::string line;
    if (picture.top_left == nullptr) {
        line = "screenshot: no picture yet";
    } else if (const std::string path = save_screenshot(disk, picture, dir, now); !path.empty()) {
        line = "screenshot: " + path;
    } else {
        // nowhere is read only when dir is empty.
        line = "screenshot: cannot write into " + (dir.empty() ? std::string(nowhere) : dir);
    }
    log_line(line);
    return line;
}

}  // namespace platform
