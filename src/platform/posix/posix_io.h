// The POSIX file service's own pieces: a descriptor that closes itself, opening a regular
// file without blocking, atomic writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform::posix {

// An open file descriptor, closed when it goes.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int get() const { return fd_; }
    void reset(int fd);
    // Gives the descriptor up: it is no longer closed here.
    int release();

  private:
    int fd_;
};

// Opens path for reading without blocking (a FIFO cannot hold the game) and checks that it
// is a regular file of at most cap bytes.
FileFault open_regular(const std::string& path, size_t cap, Fd* fd);
// Reads the whole file, never more than cap bytes; bytes is empty on a fault.
FileFault read_regular(const std::string& path, size_t cap, std::vector<uint8_t>* bytes);

// Reads a stream the player hands over: a regular file as read_regular does, or a pipe (a
// FIFO, which is waited for as any reader of one waits, or standard input for "-"), to its
// end; never more than cap bytes. A device or a directory is refused.
FileFault read_input(const std::string& path, size_t cap, std::vector<uint8_t>* bytes);

// Opens path to be written: a new file, or a regular file that is there, emptied. A FIFO
// (which would hold the writer until someone reads it), a device or a directory is refused
// and left as it is. False with the reason ("not a regular file", or the system's).
bool open_output(const std::string& path, Fd* fd, std::string* why);
// Writes bytes to path as open_output opens it.
bool write_output(const std::string& path, const std::vector<uint8_t>& bytes, std::string* why);
// Writes all n bytes, going on after an interrupted write; false on an error.
bool write_all(int fd, const uint8_t* p, size_t n);

// Writes bytes to path through a temporary file "path.XXXXXX" in the same directory, synced
// and renamed over path, then syncs the directory: a reader sees either the old or the new
// file, never a torn one. A failed write leaves no temporary behind.
bool write_atomically(const std::string& path, const std::vector<uint8_t>& bytes);

std::string parent_dir(const std::string& path);
// Makes dir and the directories above it that are missing.
bool make_dirs(const std::string& dir);

}  // namespace platform::posix
