/*
 * Reads and writes whole files through POSIX descriptors; a file opened to be read, or overwritten
 * in place, is checked by fstat on the descriptor, so what was checked is what is used. Reading
 * ends in the shared loop read_to_end, which enforces the cap as bytes arrive. Writing goes
 * through write_all, either in place behind open_output or into a temporary that write_atomically
 * renames. No state is kept between calls.
 */
#include "platform/posix/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace platform::posix {

Fd::~Fd() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

// Closes the descriptor held so far, so reset(-1) just closes.
void Fd::reset(int fd) {
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = fd;
}

int Fd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// After a fault past the open, *fd still holds the descriptor; the caller's Fd closes it.
FileFault open_regular(const std::string& path, size_t cap, Fd* fd) {
    fd->reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd->get() < 0) {
        // ENOTDIR means a parent in the path is not a directory, so no file can be there: missing,
        // not unreadable.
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

namespace {

// Reads to the end of the file, but never more than cap bytes: a file that grows past its
// cap while it is read is refused as too large. On a fault nothing is kept.
FileFault read_to_end(int fd, size_t cap, std::vector<uint8_t>* bytes) {
    uint8_t piece[65536];
    for (;;) {
        const ssize_t n = read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            bytes->clear();
            return FileFault::Unreadable;
        }
        if (n == 0) {
            return FileFault::None;
        }
        // Checked before the insert, so bytes never outgrows cap: with cap 100000 and 65536 bytes
        // held, a piece of 34465 makes 100001 and is refused.
        if (bytes->size() + static_cast<size_t>(n) > cap) {
            bytes->clear();
            return FileFault::TooLarge;
        }
        bytes->insert(bytes->end(), piece, piece + n);
    }
}

// The rename is on disk only once the directory that holds it is.
void sync_dir(const std::string& dir) {
    // A failure here goes unreported: the rename has already taken effect.
    const Fd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) {
        fsync(fd.get());
    }
}

}  // namespace

bool write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 counts as failure, or the loop could spin without progress.
        if (w <= 0) {
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

FileFault read_regular(const std::string& path, size_t cap, std::vector<uint8_t>* bytes) {
    bytes->clear();
    Fd fd;
    const FileFault fault = open_regular(path, cap, &fd);
    return fault == FileFault::None ? read_to_end(fd.get(), cap, bytes) : fault;
}

FileFault read_input(const std::string& path, size_t cap, std::vector<uint8_t>* bytes) {
    bytes->clear();
    struct stat st = {};
    if (path == "-") {
        if (fstat(STDIN_FILENO, &st) != 0) {
            return FileFault::Unreadable;
        }
        if (S_ISDIR(st.st_mode)) {
            return FileFault::NotRegular;
        }
        // Standard input is not put in an Fd, so it stays open afterwards.
        return read_to_end(STDIN_FILENO, cap, bytes);
    }
    // A path that stat cannot find goes this way too, and open_regular names the fault.
    if (stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
        return read_regular(path, cap, bytes);
    }
    // A pipe is opened as its readers open it, waiting for its writer.
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return FileFault::Unreadable;
    }
    // The path may have changed between stat and open, so the descriptor is checked again.
    if (fstat(fd.get(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
        return FileFault::NotRegular;
    }
    return read_to_end(fd.get(), cap, bytes);
}

bool open_output(const std::string& path, Fd* fd, std::string* why) {
    const auto fail = [why](const char* reason) {
        *why = reason;
        return false;
    };
    struct stat st = {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return fail("not a regular file");
    }
    // Without blocking: what was put there meanwhile is looked at before a byte goes to it.
    fd->reset(open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644));
    if (fd->get() < 0) {
        // ENXIO is what a non-blocking open for writing gives on a FIFO without a reader.
        return fail(errno == ENXIO ? "not a regular file" : std::strerror(errno));
    }
    if (fstat(fd->get(), &st) != 0) {
        return fail(std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        fd->reset(-1);
        return fail("not a regular file");
    }
    // Emptied only now, not by O_TRUNC in the open, so that a refused file keeps its contents;
    // later writes block as usual.
    const int flags = fcntl(fd->get(), F_GETFL);
    if (flags < 0 || fcntl(fd->get(), F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        ftruncate(fd->get(), 0) != 0) {
        return fail(std::strerror(errno));
    }
    return true;
}

bool write_output(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why) {
    Fd fd;
    if (!open_output(path, &fd, why)) {
        return false;
    }
    // Closed by hand because close can report a late write error; release keeps the destructor
    // from closing it twice.
    if (!write_all(fd.get(), bytes.data(), bytes.size()) || close(fd.release()) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

// "a" gives ".", "/a" gives "/", "/a/b" gives "/a".
std::string parent_dir(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool write_atomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Beside path because rename cannot cross file systems.
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        return false;
    }
    // mkstemp creates the file for its owner alone, hence fchmod. The fsync comes before the
    // rename, so the new name never stands for bytes not yet synced.
    const bool ok =
        fchmod(fd, 0644) == 0 && write_all(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    // close comes first so that it runs even when ok is false; rename is reached only after
    // everything succeeded.
    if (close(fd) != 0 || !ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    sync_dir(parent_dir(path));
    return true;
}

bool make_dirs(const std::string& dir) {
    // Starts at 1 to pass over a leading slash: "/a/b" makes "/a", then "/a/b". An empty dir makes
    // nothing and succeeds.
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

}  // namespace platform::posix
