// The settings file: any bytes are read without harm, a row outside the table is row 0,
// and what is written reads back the same.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "shell/config.h"
#include "shell/game.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::MemoryFiles files;
    files.settings = bytes_of(data, size);
    CONFIGWORK c = {};
    read_config(&c, files);
    if (c.d_mode < 0 || c.d_mode >= DISP_MODES) {
        std::abort();
    }
    write_config(&c, files, true);
    CONFIGWORK back = {};
    read_config(&back, files);
    if (back.f_snd != c.f_snd || back.d_mode != c.d_mode || back.best != c.best ||
        std::memcmp(back.padding, c.padding, sizeof c.padding) != 0) {
        std::abort();
    }
    return 0;
}
