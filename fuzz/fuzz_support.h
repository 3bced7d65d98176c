// Shared by the fuzz targets: a scratch run directory and file writing.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"

// Makes a private scratch directory the current directory, once per process.
inline void enter_scratch_dir() {
    static bool done = false;
    if (done) {
        return;
    }
    char tmpl[] = "/tmp/hg-fuzz.XXXXXX";
    if (mkdtemp(tmpl) == nullptr || chdir(tmpl) != 0) {
        std::abort();
    }
    done = true;
}

inline void write_file(const char* name, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, f);
    }
    std::fclose(f);
}

// A wave device that opens and has always finished playing: every frame is an output tick.
class AlwaysDoneWave : public platform::WaveOut {
  public:
    explicit AlwaysDoneWave(bool opens) : opens_(opens) {}
    bool open() override { return opens_; }
    void write(int, const uint8_t*) override {}
    bool done(int) override { return true; }
    void reset() override {}
    void close() override {}

  private:
    bool opens_;
};
