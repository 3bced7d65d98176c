#include "platform/disk/settings_copies.h"

#include <memory>

#include "platform/log.h"

namespace platform {

namespace {

// How long a write waits for another run's write to finish before it goes ahead alone.
constexpr int LOCK_WAIT_MS = 5000;
// A killed write leaves "NAME.XXXXXX" behind.
constexpr size_t TEMPORARY_SUFFIX = 6;

// The run directory's copy is the player's only where the settings directory can stand in
// for it: the run directory can be shared (the installed data directory, where a game run
// as root leaves its settings), and another user's settings and best lap are not this
// player's. The one chosen file, or the run directory without a settings directory, is read
// whoever owns it; the settings directory is the player's own, whoever wrote there.
bool second_players_only(const SettingsPaths& paths) {
    return !paths.first.empty();
}

// The copy the next start reads: the settings-directory one, unless the run-directory one
// was written later; null when neither can be read.
const SettingsCopy* copy_to_read(const SettingsCopy& first, const SettingsCopy& second) {
    if (first.state == CopyState::Usable &&
        (second.state != CopyState::Usable || second.written <= first.written)) {
        return &first;
    }
    return second.state == CopyState::Usable ? &second : nullptr;
}

void report_unusable(const SettingsCopy& c) {
    if (c.state == CopyState::Unusable) {
        const char* why = c.foreign                          ? "belongs to another user"
                          : c.fault == FileFault::NotRegular ? "not a regular file"
                                                             : "cannot be read";
        log_printf("%s: %s; not read, and left as it is", c.path.c_str(), why);
    }
}

bool temporary_of(const std::string& name, const std::string& leaf) {
    if (name.size() != leaf.size() + 1 + TEMPORARY_SUFFIX ||
        name.compare(0, leaf.size(), leaf) != 0 || name[leaf.size()] != '.') {
        return false;
    }
    for (size_t i = leaf.size() + 1; i < name.size(); ++i) {
        const char ch = name[i];
        const bool alnum =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!alnum) {
            return false;
        }
    }
    return true;
}

// Removes the temporaries of writes to the copy that were killed before started_at; a
// younger one may belong to a game writing now.
void remove_old_temporaries(Disk& disk, const SettingsCopy& c, int64_t started_at) {
    const std::string dir = disk.parent_dir(c.target);
    const std::string leaf = disk.leaf(c.target);
    for (const DirEntry& e : disk.entries(dir)) {
        if (temporary_of(e.name, leaf) && e.regular && e.written < started_at) {
            disk.remove(disk.join(dir, e.name));
        }
    }
}

// Locks on the directories of the copies, so that two games' writes (and their merges) come
// one after the other, and a game starting up removes no temporary of a write under way. A
// lock that is not had within wait_ms is gone without.
class DirLocks {
  public:
    DirLocks(Disk& disk, const std::vector<std::string>& dirs, int wait_ms) {
        for (const std::string& dir : dirs) {
            lock(disk, dir, wait_ms);
        }
    }
    // Every directory asked for is locked.
    bool all_held() const { return all_held_; }

  private:
    void lock(Disk& disk, const std::string& dir, int wait_ms) {
        const std::string id = disk.identity(dir);
        if (id.empty()) {
            all_held_ = false;
            return;
        }
        // One directory named twice is locked once: a second lock of our own would wait for
        // the first.
        for (const std::string& h : held_) {
            if (h == id) {
                return;
            }
        }
        std::unique_ptr<DirLock> l = disk.lock(dir, wait_ms);
        if (l == nullptr) {
            all_held_ = false;
            return;
        }
        locks_.push_back(std::move(l));
        held_.push_back(id);
    }

    bool all_held_ = true;
    std::vector<std::unique_ptr<DirLock>> locks_;
    std::vector<std::string> held_;
};

std::vector<std::string> dirs_of(Disk& disk, const SettingsCopy& first,
                                 const SettingsCopy& second) {
    std::vector<std::string> dirs;
    for (const SettingsCopy* c : {&first, &second}) {
        if (!c->target.empty()) {
            dirs.push_back(disk.parent_dir(c->target));
        }
    }
    return dirs;
}

// The settings-directory copy could not be brought up to date while the run-directory one
// was: it must not shadow the newer settings at the next start.
void retire_stale_copy(Disk& disk, const SettingsCopy& first, const SettingsCopy& second) {
    if (disk.remove(first.path)) {
        log_printf("%s: could not be brought up to date and was removed; the settings are in %s",
                   first.path.c_str(), second.path.c_str());
    } else {
        log_printf(
            "%s: could not be brought up to date or removed; the next start reads the newer %s",
            first.path.c_str(), second.path.c_str());
    }
}

// The run-directory copy could not be written but stays, dated later than the copy just
// written in the settings directory (a clock set back, a copy unpacked with its date): that
// one is dated after it, so that the next start reads the newer settings.
void date_after(Disk& disk, const SettingsCopy& written, const SettingsCopy& stale) {
    const int64_t t = disk.written(written.target);
    if (t == 0 || t > stale.written) {
        return;
    }
    disk.set_written(written.target, stale.written + 1);
}

// The temporaries of killed writes go only while their directory's lock is had at once: a
// game writing now holds it, and its temporary must stay.
void remove_killed_writes(Disk& disk, const SettingsCopy& c, int64_t started_at) {
    if (c.target.empty()) {
        return;
    }
    const DirLocks lock(disk, {disk.parent_dir(c.target)}, 0);
    if (lock.all_held()) {
        remove_old_temporaries(disk, c, started_at);
    }
}

}  // namespace

void remove_killed_writes(Disk& disk, const std::string& path, int64_t started_at) {
    remove_killed_writes(disk, disk.look_at(path, 0, false), started_at);
}

bool read_settings_file(Disk& disk, const SettingsPaths& paths, size_t max, int64_t started_at,
                        std::vector<uint8_t>* bytes) {
    const SettingsCopy first = disk.look_at(paths.first, max, false);
    const SettingsCopy second = disk.look_at(paths.second, max, second_players_only(paths));
    remove_killed_writes(disk, first, started_at);
    remove_killed_writes(disk, second, started_at);
    report_unusable(first);
    report_unusable(second);
    const SettingsCopy* c = copy_to_read(first, second);
    if (c == nullptr) {
        return false;
    }
    if (c == &second && first.state == CopyState::Usable && first.bytes != second.bytes) {
        log_printf("%s: older than %s, which is read", first.path.c_str(), second.path.c_str());
    }
    *bytes = c->bytes;
    return true;
}

bool write_settings_file(Disk& disk, const SettingsPaths& paths, std::vector<uint8_t> bytes,
                         const SettingsMerge& merge) {
    const bool players_only = second_players_only(paths);
    const DirLocks locks(disk,
                         dirs_of(disk, disk.look_at(paths.first, 0, false),
                                 disk.look_at(paths.second, 0, players_only)),
                         LOCK_WAIT_MS);
    // Looked at under the locks: another game may have written meanwhile.
    const SettingsCopy first = disk.look_at(paths.first, bytes.size(), false);
    const SettingsCopy second = disk.look_at(paths.second, bytes.size(), players_only);
    if (merge) {
        const SettingsCopy* now = copy_to_read(first, second);
        merge(now != nullptr ? now->bytes : std::vector<uint8_t>{}, &bytes);
    }
    bool first_written =
        first.state == CopyState::Usable && disk.write_atomically(first.target, bytes);
    const bool second_written =
        second.state != CopyState::Unusable && disk.write_atomically(second.target, bytes);
    if (!second_written && first.state == CopyState::Absent && !paths.first.empty() &&
        disk.make_dirs(paths.first_dir)) {
        first_written = disk.write_atomically(first.target, bytes);
    }
    if (second_written && first.state == CopyState::Usable && !first_written) {
        retire_stale_copy(disk, first, second);
    }
    if (first_written && !second_written && second.state == CopyState::Usable) {
        date_after(disk, first, second);
    }
    if (!first_written && !second_written) {
        log_printf("%s: cannot be written anywhere; the settings of this run are lost",
                   disk.leaf(paths.second).c_str());
    }
    return first_written || second_written;
}

}  // namespace platform
