#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {

namespace {

// An open file descriptor, closed when it goes.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = fd;
    }

  private:
    int fd_;
};

// Opens path for reading without blocking and checks that it is a regular file of at most
// cap bytes.
FileFault open_regular(const std::string& path, size_t cap, Fd* fd) {
    fd->reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd->get() < 0) {
        return errno == ENOENT || errno == ENOTDIR ? FileFault::Missing : FileFault::Unreadable;
    }
    struct stat st = {};
    if (fstat(fd->get(), &st) != 0) {
        return FileFault::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        return FileFault::NotRegular;
    }
    if (static_cast<uint64_t>(st.st_size) > cap) {
        return FileFault::TooLarge;
    }
    return FileFault::None;
}

// Reads to the end of the file, but never more than cap bytes: a file that grows past its
// cap while it is read is refused as too large.
FileFault read_to_end(int fd, size_t cap, std::vector<uint8_t>* bytes) {
    uint8_t piece[65536];
    for (;;) {
        const ssize_t n = read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return FileFault::Unreadable;
        }
        if (n == 0) {
            return FileFault::None;
        }
        if (bytes->size() + static_cast<size_t>(n) > cap) {
            return FileFault::TooLarge;
        }
        bytes->insert(bytes->end(), piece, piece + n);
    }
}

FileFault read_regular(const std::string& path, size_t cap, std::vector<uint8_t>* bytes) {
    bytes->clear();
    Fd fd(-1);
    FileFault fault = open_regular(path, cap, &fd);
    if (fault == FileFault::None) {
        fault = read_to_end(fd.get(), cap, bytes);
    }
    if (fault != FileFault::None) {
        bytes->clear();
    }
    return fault;
}

// Up to max of the file's first bytes; false when it is not a regular file that can be read.
bool read_settings_from(const std::string& path, size_t max, std::vector<uint8_t>* bytes) {
    Fd fd(-1);
    if (open_regular(path, SIZE_MAX, &fd) != FileFault::None) {
        return false;
    }
    bytes->assign(max, 0);
    size_t got = 0;
    while (got < max) {
        const ssize_t n = read(fd.get(), bytes->data() + got, max - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    bytes->resize(got);
    return true;
}

bool write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

std::string parent_dir(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The rename is on disk only once the directory that holds it is.
void sync_dir(const std::string& dir) {
    const Fd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        fsync(fd.get());
    }
}

// Writes bytes to path through a temporary file in the same directory and a rename, so
// that a reader sees either the old or the new file, never a torn one.
bool write_atomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        return false;
    }
    const bool ok =
        fchmod(fd, 0644) == 0 && write_all(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    sync_dir(parent_dir(path));
    return true;
}

bool make_dirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            const std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

bool exists(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string join_path(const std::string& dir, const char* name) {
    if (dir.empty()) {
        return name;
    }
    if (dir.back() == '/') {
        return dir + name;
    }
    return dir + "/" + name;
}

std::string PosixFiles::in_run_dir(const char* name) const {
    return join_path(options_.run_dir, name);
}

std::string PosixFiles::in_settings_dir(const char* name) const {
    return options_.settings_dir.empty() ? std::string() : join_path(options_.settings_dir, name);
}

FileFault PosixFiles::check_data_file(const char* name, size_t cap) {
    Fd fd(-1);
    const FileFault fault = open_regular(in_run_dir(name), cap, &fd);
    report_refusal(name, fault, cap);
    return fault;
}

FileFault PosixFiles::read_data_file(const char* name, size_t cap, std::vector<uint8_t>* bytes) {
    const FileFault fault = read_regular(in_run_dir(name), cap, bytes);
    report_refusal(name, fault, cap);
    return fault;
}

bool PosixFiles::read_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) {
    switch (options_.places) {
        case SettingsPlaces::None:
            return false;
        case SettingsPlaces::OneFile:
            return read_settings_from(options_.settings_file, max, bytes);
        case SettingsPlaces::RunAndSettingsDir:
            break;
    }
    const std::string in_settings = in_settings_dir(name);
    return (!in_settings.empty() && read_settings_from(in_settings, max, bytes)) ||
           read_settings_from(in_run_dir(name), max, bytes);
}

bool PosixFiles::write_settings(const char* name, const std::vector<uint8_t>& bytes) {
    switch (options_.places) {
        case SettingsPlaces::None:
            return false;
        case SettingsPlaces::OneFile:
            return write_atomically(options_.settings_file, bytes);
        case SettingsPlaces::RunAndSettingsDir:
            break;
    }
    const std::string in_settings = in_settings_dir(name);
    const bool settings_copy_exists = !in_settings.empty() && exists(in_settings);
    bool written = settings_copy_exists && write_atomically(in_settings, bytes);
    if (write_atomically(in_run_dir(name), bytes)) {
        return true;
    }
    if (!settings_copy_exists && !in_settings.empty() && make_dirs(options_.settings_dir)) {
        written = write_atomically(in_settings, bytes);
    }
    return written;
}

}  // namespace platform
