// Linked into hg-soak with -Wl,--wrap=_Z6cr_sind -Wl,--wrap=_Z6cr_cosd: records the bit
// pattern of every argument the game gives cr_sin and cr_cos, and when the program ends
// appends the distinct ones, sorted, as little-endian 64-bit words to the file named by
// HG_TRIG_ARGS.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "words.h"

extern "C" double __real__Z6cr_sind(double x);
extern "C" double __real__Z6cr_cosd(double x);

namespace {

struct Recorder {
    std::set<uint64_t> args;
    ~Recorder() {
        const char* path = std::getenv("HG_TRIG_ARGS");
        FILE* f = path != nullptr ? std::fopen(path, "ab") : nullptr;
        if (f == nullptr) {
            return;
        }
        for (const uint64_t a : args) {
            write_word(f, a);
        }
        std::fclose(f);
    }
};

void record(double x) {
    static Recorder r;
    r.args.insert(bits_of(x));
}

}  // namespace

extern "C" double __wrap__Z6cr_sind(double x) {
    record(x);
    return __real__Z6cr_sind(x);
}

extern "C" double __wrap__Z6cr_cosd(double x) {
    record(x);
    return __real__Z6cr_cosd(x);
}
