// The file service on disk on a POSIX system (platform/disk/disk.h has its rules): files are
// opened without blocking and checked with fstat, written through mkstemp, fsync and rename,
// a settings copy that is a symbolic link is written through to its target, and a run
// directory's copy that belongs to another user is not this player's.
#pragma once

#include "platform/disk/disk.h"
#include "platform/disk/system_disk.h"

namespace platform {

class PosixFiles final : public DiskFiles {
  public:
    explicit PosixFiles(DiskFilesOptions options) : DiskFiles(std::move(options), system_disk()) {}
};

}  // namespace platform
