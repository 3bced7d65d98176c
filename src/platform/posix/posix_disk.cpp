// The disk of a POSIX system.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/disk/system_disk.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/settings_dir.h"

namespace platform {

namespace {

// More links than this in a row count as a loop, as for the system itself.
constexpr int MAX_LINKS = 40;
// The pause between two tries for a directory lock.
constexpr int LOCK_POLL_MS = 10;
constexpr int64_t NS_PER_S = 1000000000;

// One 64-bit count of nanoseconds since the epoch, so that file times and the clock compare as
// plain integers: 1 s and 500,000,000 ns give 1,500,000,000.
int64_t ns_of(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * NS_PER_S + t.tv_nsec;
}

// An empty dir leaves name relative to the current directory, and a dir that ends in a slash, such
// as the root, gets no second one.
std::string joined(const std::string& dir, const std::string& name) {
    if (dir.empty()) {
        return name;
    }
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// path with its symbolic links followed to the file they name; false for a loop.
bool follow_links(const std::string& path, std::string* target) {
    std::string p = path;
    for (int i = 0; i < MAX_LINKS; ++i) {
        struct stat st = {};
        // A path that does not exist also ends the walk with success, so a link to a file not yet
        // created still yields that file's name.
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = p;
            return true;
        }
        char link[PATH_MAX];
        // readlink adds no terminating zero, so the text's length comes from n alone.
        const ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n <= 0) {
            *target = p;
            return true;
        }
        const std::string to(link, static_cast<size_t>(n));
        // A relative link counts from the directory that holds it, not from the current one: /a/b
        // linking to c/d leads to /a/c/d.
        p = to[0] == '/' ? to : joined(posix::parent_dir(p), to);
    }
    return false;
}

// Up to max of the file's first bytes; false on a read error.
bool read_first(int fd, size_t max, std::vector<uint8_t>* bytes) {
    // The buffer takes its full size first so that read can fill it in place, and is cut to the
    // bytes received at the end. A read may deliver less than asked, hence the loop; an
    // interrupted one is simply tried again.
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

// An advisory lock on a directory, let go when it goes.
class FlockedDir final : public DirLock {
  public:
    // Takes over a descriptor that already holds the lock. Copying is ruled out because two
    // objects would then unlock and close the same descriptor.
    explicit FlockedDir(int fd) : fd_(fd) {}
    FlockedDir(const FlockedDir&) = delete;
    FlockedDir& operator=(const FlockedDir&) = delete;
    ~FlockedDir() override {
        flock(fd_, LOCK_UN);
        close(fd_);
    }

  private:
    int fd_;
};

// Keeps no state between calls: each works from the path it is given, which is why one shared
// instance is enough.
class PosixDisk final : public Disk {
  public:
    FileFault check_regular(const std::string& path, size_t cap) override {
        posix::Fd fd;
        return posix::open_regular(path, cap, &fd);
    }
    FileFault read_regular(const std::string& path, size_t cap,
                           std::vector<uint8_t>* bytes) override {
        return posix::read_regular(path, cap, bytes);
    }

    // Sorts a settings file into absent, unusable or usable, and fills in bytes and written only
    // as far as the checks get. With players_only, a file owned by another user is unusable and
    // marked foreign, and its content is not read. An empty path returns the default SettingsCopy.
    SettingsCopy look_at(const std::string& path, size_t max, bool players_only) override {
        SettingsCopy c;
        c.path = path;
        if (path.empty()) {
            return c;
        }
        if (!follow_links(path, &c.target)) {
            c.state = CopyState::Unusable;
            c.fault = FileFault::Unreadable;
            return c;
        }
        posix::Fd fd;
        // With SIZE_MAX as the cap no file is too large here; read_first limits what is taken to
        // max bytes.
        c.fault = posix::open_regular(c.target, SIZE_MAX, &fd);
        // Owner and time come from the open descriptor, so they belong to the very file whose
        // bytes are read, even if the path is replaced meanwhile.
        struct stat st = {};
        if (c.fault == FileFault::Missing) {
            c.state = CopyState::Absent;
        } else if (c.fault != FileFault::None || fstat(fd.get(), &st) != 0) {
            c.state = CopyState::Unusable;
        } else if (players_only && st.st_uid != geteuid()) {
            c.state = CopyState::Unusable;
            c.foreign = true;
        } else if (!read_first(fd.get(), max, &c.bytes)) {
            c.state = CopyState::Unusable;
            c.fault = FileFault::Unreadable;
        } else {
            c.state = CopyState::Usable;
            c.written = ns_of(st.st_mtim);
        }
        return c;
    }

    bool write_atomically(const std::string& path, const std::vector<uint8_t>& bytes) override {
        return posix::write_atomically(path, bytes);
    }

    bool write_new(const std::string& path, const std::vector<uint8_t>& bytes) override {
        // O_EXCL makes the open fail if the name is taken, even by a dangling link, so no existing
        // file is overwritten.
        const posix::Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (fd.get() < 0) {
            return false;
        }
        if (!posix::write_all(fd.get(), bytes.data(), bytes.size())) {
            // The file was created by this call, so removing it after a failed write costs
            // nobody's data and frees the name again.
            unlink(path.c_str());
            return false;
        }
        return true;
    }

    bool exists(const std::string& path) override {
        struct stat st = {};
        // lstat does not follow links, so a link whose target is gone still counts as existing, in
        // line with write_new, which refuses such a name.
        return lstat(path.c_str(), &st) == 0;
    }
    bool remove(const std::string& path) override { return unlink(path.c_str()) == 0; }
    bool make_dirs(const std::string& dir) override { return posix::make_dirs(dir); }

    int64_t written(const std::string& path) override {
        struct stat st = {};
        // 0 stands for a file whose time cannot be had; a link gives the time of its target.
        return stat(path.c_str(), &st) == 0 ? ns_of(st.st_mtim) : 0;
    }
    bool set_written(const std::string& path, int64_t t) override {
        // The access time is left alone; only the modification time is set, split back into
        // seconds and nanoseconds.
        const timespec times[2] = {
            {0, UTIME_OMIT}, {static_cast<time_t>(t / NS_PER_S), static_cast<long>(t % NS_PER_S)}};
        return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
    }
    int64_t now() override {
        timespec t = {};
        clock_gettime(CLOCK_REALTIME, &t);
        return ns_of(t);
    }

    // A directory that cannot be opened gives an empty list. The list includes "." and "..", and
    // links are described themselves rather than their targets, so neither counts as a regular
    // file.
    std::vector<DirEntry> entries(const std::string& dir) override {
        std::vector<DirEntry> found;
        DIR* d = opendir(dir.c_str());
        if (d == nullptr) {
            return found;
        }
        while (const dirent* e = readdir(d)) {
            struct stat st = {};
            // An entry deleted between readdir and lstat is left out.
            if (lstat(joined(dir, e->d_name).c_str(), &st) == 0) {
                found.push_back({e->d_name, S_ISREG(st.st_mode), ns_of(st.st_mtim)});
            }
        }
        closedir(d);
        return found;
    }

    std::string identity(const std::string& dir) override {
        struct stat st = {};
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return "";
        }
        // Device and inode together name a directory whatever path leads to it, so two spellings
        // or a link give the same string.
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }

    std::unique_ptr<DirLock> lock(const std::string& dir, int wait_ms) override {
        const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        // Tries at once, then after each pause until waited reaches wait_ms: 25 gives tries at 0,
        // 10, 20 and 30 ms, and 0 gives a single try. An error other than a lock held elsewhere
        // ends the wait immediately.
        for (int waited = 0; flock(fd, LOCK_EX | LOCK_NB) != 0; waited += LOCK_POLL_MS) {
            if (errno != EWOULDBLOCK || waited >= wait_ms) {
                close(fd);
                return nullptr;
            }
            const timespec pause = {0, LOCK_POLL_MS * 1000000L};
            nanosleep(&pause, nullptr);
        }
        // From here the FlockedDir owns fd; the lock lasts as long as the caller keeps the
        // returned object.
        return std::make_unique<FlockedDir>(fd);
    }

    std::string join(const std::string& dir, const std::string& name) override {
        return joined(dir, name);
    }
    std::string parent_dir(const std::string& path) override { return posix::parent_dir(path); }
    std::string leaf(const std::string& path) override {
        // A path without a slash is its own leaf; one that ends in a slash has an empty leaf.
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
};

}  // namespace

Disk& system_disk() {
    // Built at the first call and shared by every caller afterwards.
    static PosixDisk disk;
    return disk;
}

std::string system_settings_dir() {
    return xdg_settings_dir(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

// Standard output and error have no text mode here.
FileFault read_input(const std::string& path, size_t cap, std::vector<uint8_t>* bytes) {
    return posix::read_input(path, cap, bytes);
}

std::FILE* open_output(const std::string& path, std::string* why) {
    posix::Fd fd;
    if (!posix::open_output(path, &fd, why)) {
        return nullptr;
    }
    std::FILE* f = fdopen(fd.get(), "w");
    if (f == nullptr) {
        *why = std::strerror(errno);
        return nullptr;
    }
    // The stream now owns the descriptor and closes it in fclose, so fd must let go of it. When
    // fdopen fails it takes nothing over, and the descriptor stays with fd.
    fd.release();
    return f;
}

bool write_output(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
    return posix::write_output(path, bytes, why);
}

void binary_standard_streams() {}

}  // namespace platform
