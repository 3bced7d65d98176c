// Writes the degree factors of the tables' angles as little-endian 64-bit words to the file
// given: every multiple of 0.05 degrees out to two turns either way (formed as a product
// and as a quotient, as tables and steps form them) and the ring bends halved, each with
// both values of pi.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "math/vec3d.h"
#include "words.h"

namespace {

void write_angle(FILE* f, double angle) {
    write_double(f, deg_to_rad(angle, PI_AXIS));
    write_double(f, deg_to_rad(angle, PI_MATRIX));
}

}  // namespace

int main(int argc, char** argv) {
    FILE* f = argc == 2 ? std::fopen(argv[1], "wb") : nullptr;
    if (f == nullptr) {
        std::fprintf(stderr, "usage: table_args OUT\n");
        return 2;
    }
    for (int i = -14400; i <= 14400; ++i) {
        write_angle(f, i * 0.05);
        write_angle(f, i / 20.0);
        write_angle(f, i * 0.5 / 10.0);
    }
    for (const double bend : {0.3, -0.3, 0.0}) {
        write_angle(f, bend / 2.0);
        write_angle(f, bend / -2.0);
    }
    std::fclose(f);
    return 0;
}
