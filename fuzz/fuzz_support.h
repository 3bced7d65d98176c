// Shared by the fuzz targets: data files in memory and a wave device that never waits. No
// target writes a file or leaves the current directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/memory_files.h"
#include "platform/platform.h"

inline std::vector<uint8_t> bytes_of(const uint8_t* data, size_t size) {
    return size == 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + size);
}

// The contents of a file on disk, read once at start-up (the shipped data files).
inline std::vector<uint8_t> read_disk_file(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The four data files as shipped, from dir, read once by the caller.
inline platform::MemoryFiles shipped_data_files(const std::filesystem::path& dir) {
    platform::MemoryFiles files;
    for (const char* f : {"bgm.drm", "ql8_snd.dat", "ql8_wav.dat", "quorl008.wri"}) {
        files.put(f, read_disk_file(dir / f));
    }
    return files;
}

// A wave device that opens and has always finished playing: every frame is an output tick.
class AlwaysDoneWave : public platform::WaveOut {
  public:
    explicit AlwaysDoneWave(bool opens) : opens_(opens) {}
    bool open_device() override { return opens_; }
    void write(int, const uint8_t*) override {}
    bool done(int) override { return true; }
    void reset() override {}
    void close_device() override {}

  private:
    bool opens_;
};
