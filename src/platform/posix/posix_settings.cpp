#include "platform/posix/posix_settings.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/posix/posix_io.h"

namespace platform::posix {

namespace {

// More links than this in a row count as a loop, as for the system itself.
constexpr int MAX_LINKS = 40;
// How long a write waits for another run's write to finish before it goes ahead alone.
constexpr int LOCK_WAIT_MS = 5000;
constexpr int LOCK_POLL_MS = 10;
// A killed write leaves "NAME.XXXXXX" behind.
constexpr size_t TEMPORARY_SUFFIX = 6;

enum class CopyState : uint8_t { Absent, Usable, Unusable };

// One place of the settings file as it is now.
struct Copy {
    std::string path;    // as the place names it
    std::string target;  // where its bytes are: the path with its symbolic links followed
    CopyState state = CopyState::Absent;
    FileFault fault = FileFault::None;  // why an unusable copy cannot be used
    bool foreign = false;               // or: it belongs to another user
    timespec written = {};              // when it was last written
    std::vector<uint8_t> bytes;         // a usable copy's first bytes, as many as asked for
};

std::string joined(const std::string& dir, const std::string& name) {
    return dir == "/" ? dir + name : dir + "/" + name;
}

std::string leaf_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// path with its symbolic links followed to the file they name; false for a loop.
bool follow_links(const std::string& path, std::string* target) {
    std::string p = path;
    for (int i = 0; i < MAX_LINKS; ++i) {
        struct stat st = {};
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = p;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n <= 0) {
            *target = p;
            return true;
        }
        const std::string to(link, static_cast<size_t>(n));
        p = to[0] == '/' ? to : joined(parent_dir(p), to);
    }
    return false;
}

// Up to max of the file's first bytes; false on a read error.
bool read_first(int fd, size_t max, std::vector<uint8_t>* bytes) {
    bytes->assign(max, 0);
    size_t got = 0;
    while (got < max) {
        const ssize_t n = read(fd, bytes->data() + got, max - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            bytes->clear();
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    bytes->resize(got);
    return true;
}

// Whose copy may be read: the run directory can be shared (the installed data directory,
// where a game run as root leaves its settings), and another user's settings and best lap
// are not this player's. The settings directory is the player's own, whoever wrote there.
enum class Owner : uint8_t { Anyone, Player };

// The run directory's copy is the player's only where the settings directory can stand in
// for it; the one chosen file, or the run directory without a settings directory, is read
// whoever owns it.
Owner second_owner(const SettingsPaths& paths) {
    return paths.first.empty() ? Owner::Anyone : Owner::Player;
}

// The copy at path and up to max of its first bytes. One that opens but cannot be read (an
// I/O error) is unusable as well: its settings are not known, so they must not be replaced.
Copy inspect(const std::string& path, size_t max, Owner owner) {
    Copy c;
    c.path = path;
    if (path.empty()) {
        return c;
    }
    if (!follow_links(path, &c.target)) {
        c.state = CopyState::Unusable;
        c.fault = FileFault::Unreadable;
        return c;
    }
    Fd fd;
    c.fault = open_regular(c.target, SIZE_MAX, &fd);
    struct stat st = {};
    if (c.fault == FileFault::Missing) {
        c.state = CopyState::Absent;
    } else if (c.fault != FileFault::None || fstat(fd.get(), &st) != 0) {
        c.state = CopyState::Unusable;
    } else if (owner == Owner::Player && st.st_uid != geteuid()) {
        c.state = CopyState::Unusable;
        c.foreign = true;
    } else if (!read_first(fd.get(), max, &c.bytes)) {
        c.state = CopyState::Unusable;
        c.fault = FileFault::Unreadable;
    } else {
        c.state = CopyState::Usable;
        c.written = st.st_mtim;
    }
    return c;
}

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The copy the next start reads: the settings-directory one, unless the run-directory one
// was written later; null when neither can be read.
const Copy* copy_to_read(const Copy& first, const Copy& second) {
    if (first.state == CopyState::Usable &&
        (second.state != CopyState::Usable || !later(second.written, first.written))) {
        return &first;
    }
    return second.state == CopyState::Usable ? &second : nullptr;
}

void report_unusable(const Copy& c) {
    if (c.state == CopyState::Unusable) {
        const char* why = c.foreign                          ? "belongs to another user"
                          : c.fault == FileFault::NotRegular ? "not a regular file"
                                                             : "cannot be read";
        std::fprintf(stderr, "%s: %s; not read, and left as it is\n", c.path.c_str(), why);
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

// Removes the temporaries of writes to the file target that were killed before started_at;
// a younger one may belong to a game writing now.
void remove_old_temporaries(const std::string& target, const timespec& started_at) {
    const std::string dir = parent_dir(target);
    const std::string leaf = leaf_of(target);
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return;
    }
    while (const dirent* e = readdir(d)) {
        struct stat st = {};
        const std::string path = joined(dir, e->d_name);
        if (temporary_of(e->d_name, leaf) && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            later(started_at, st.st_mtim)) {
            unlink(path.c_str());
        }
    }
    closedir(d);
}

// Advisory locks on the directories of the copies, so that two games' writes (and their
// merges) come one after the other, and a game starting up removes no temporary of a write
// under way. A lock that is not had within wait_ms is gone without.
class DirLocks {
  public:
    DirLocks(const std::vector<std::string>& dirs, int wait_ms) : wait_ms_(wait_ms) {
        for (const std::string& dir : dirs) {
            lock(dir);
        }
    }
    DirLocks(const DirLocks&) = delete;
    DirLocks& operator=(const DirLocks&) = delete;
    ~DirLocks() {
        for (int fd : fds_) {
            flock(fd, LOCK_UN);
            close(fd);
        }
    }
    // Every directory asked for is locked.
    bool all_held() const { return all_held_; }

  private:
    void lock(const std::string& dir) {
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st = {};
        if (fd < 0 || fstat(fd, &st) != 0) {
            if (fd >= 0) {
                close(fd);
            }
            all_held_ = false;
            return;
        }
        if (holds(st)) {
            close(fd);
            return;
        }
        for (int waited = 0; flock(fd, LOCK_EX | LOCK_NB) != 0; waited += LOCK_POLL_MS) {
            if (errno != EWOULDBLOCK || waited >= wait_ms_) {
                close(fd);
                all_held_ = false;
                return;
            }
            const timespec pause = {0, LOCK_POLL_MS * 1000000L};
            nanosleep(&pause, nullptr);
        }
        fds_.push_back(fd);
        held_.push_back(st);
    }
    // One directory named twice is locked once: a second lock of our own would wait for
    // the first.
    bool holds(const struct stat& st) const {
        for (const struct stat& h : held_) {
            if (h.st_dev == st.st_dev && h.st_ino == st.st_ino) {
                return true;
            }
        }
        return false;
    }

    int wait_ms_;
    bool all_held_ = true;
    std::vector<int> fds_;
    std::vector<struct stat> held_;
};

std::vector<std::string> dirs_of(const Copy& first, const Copy& second) {
    std::vector<std::string> dirs;
    for (const Copy* c : {&first, &second}) {
        if (!c->target.empty()) {
            dirs.push_back(parent_dir(c->target));
        }
    }
    return dirs;
}

// The settings-directory copy could not be brought up to date while the run-directory one
// was: it must not shadow the newer settings at the next start.
void retire_stale_copy(const Copy& first, const Copy& second) {
    if (unlink(first.path.c_str()) == 0) {
        std::fprintf(
            stderr, "%s: could not be brought up to date and was removed; the settings are in %s\n",
            first.path.c_str(), second.path.c_str());
    } else {
        std::fprintf(stderr,
                     "%s: could not be brought up to date or removed; the next start reads the "
                     "newer %s\n",
                     first.path.c_str(), second.path.c_str());
    }
}

// The run-directory copy could not be written but stays, dated later than the copy just
// written in the settings directory (a clock set back, a copy unpacked with its date): that
// one is dated after it, so that the next start reads the newer settings.
void date_after(const Copy& written, const Copy& stale) {
    struct stat st = {};
    if (stat(written.target.c_str(), &st) != 0 || later(st.st_mtim, stale.written)) {
        return;
    }
    timespec t = stale.written;
    t.tv_nsec += 1;
    if (t.tv_nsec == 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec = 0;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, t};
    utimensat(AT_FDCWD, written.target.c_str(), times, 0);
}

// The temporaries of killed writes go only while their directory's lock is had at once: a
// game writing now holds it, and its temporary must stay.
void remove_killed_writes_of(const std::string& target, const timespec& started_at) {
    const DirLocks lock({parent_dir(target)}, 0);
    if (lock.all_held()) {
        remove_old_temporaries(target, started_at);
    }
}

void remove_killed_writes_of_copy(const Copy& c, const timespec& started_at) {
    if (!c.path.empty() && !c.target.empty()) {
        remove_killed_writes_of(c.target, started_at);
    }
}

}  // namespace

bool read_settings_file(const SettingsPaths& paths, size_t max, const timespec& started_at,
                        std::vector<uint8_t>* bytes) {
    const Copy first = inspect(paths.first, max, Owner::Anyone);
    const Copy second = inspect(paths.second, max, second_owner(paths));
    remove_killed_writes_of_copy(first, started_at);
    remove_killed_writes_of_copy(second, started_at);
    report_unusable(first);
    report_unusable(second);
    const Copy* c = copy_to_read(first, second);
    if (c == nullptr) {
        return false;
    }
    if (c == &second && first.state == CopyState::Usable && first.bytes != second.bytes) {
        std::fprintf(stderr, "%s: older than %s, which is read\n", first.path.c_str(),
                     second.path.c_str());
    }
    *bytes = c->bytes;
    return true;
}

void remove_killed_writes(const std::string& path, const timespec& started_at) {
    std::string target;
    if (follow_links(path, &target)) {
        remove_killed_writes_of(target, started_at);
    }
}

bool write_settings_file(const SettingsPaths& paths, std::vector<uint8_t> bytes,
                         const SettingsMerge& merge) {
    const DirLocks locks(dirs_of(inspect(paths.first, 0, Owner::Anyone),
                                 inspect(paths.second, 0, second_owner(paths))),
                         LOCK_WAIT_MS);
    // Looked at under the locks: another game may have written meanwhile.
    const Copy first = inspect(paths.first, bytes.size(), Owner::Anyone);
    const Copy second = inspect(paths.second, bytes.size(), second_owner(paths));
    if (merge) {
        const Copy* now = copy_to_read(first, second);
        merge(now != nullptr ? now->bytes : std::vector<uint8_t>{}, &bytes);
    }
    bool first_written = first.state == CopyState::Usable && write_atomically(first.target, bytes);
    const bool second_written =
        second.state != CopyState::Unusable && write_atomically(second.target, bytes);
    if (!second_written && first.state == CopyState::Absent && !paths.first.empty() &&
        make_dirs(paths.first_dir)) {
        first_written = write_atomically(first.target, bytes);
    }
    if (second_written && first.state == CopyState::Usable && !first_written) {
        retire_stale_copy(first, second);
    }
    if (first_written && !second_written && second.state == CopyState::Usable) {
        date_after(first, second);
    }
    if (!first_written && !second_written) {
        std::fprintf(stderr, "%s: cannot be written anywhere; the settings of this run are lost\n",
                     leaf_of(paths.second).c_str());
    }
    return first_written || second_written;
}

}  // namespace platform::posix
