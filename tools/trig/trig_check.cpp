// Compares the sin and cos results of several targets (files written by trig_bits) with
// each other and with the correctly rounded values from MPFR:
//   trig_check ARGS LABEL=RESULTS...
// The first results are the reference the others are compared with. Prints, for each, how
// many arguments give a sin or a cos other than the reference's, and how many are not
// correctly rounded (NaN results count as right whatever their payload), then the first
// few arguments where each is not.
#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "words.h"

namespace {

// Correctly rounded to nearest, subnormal results included.
uint64_t correct(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), double x) {
    mpfr_t a;
    mpfr_t r;
    mpfr_init2(a, 53);
    mpfr_init2(r, 53);
    mpfr_set_d(a, x, MPFR_RNDN);
    const int t = f(r, a, MPFR_RNDN);
    mpfr_subnormalize(r, t, MPFR_RNDN);
    const uint64_t w = bits_of(mpfr_get_d(r, MPFR_RNDN));
    mpfr_clear(a);
    mpfr_clear(r);
    return w;
}

bool is_nan(uint64_t w) {
    return (w & ~(uint64_t{1} << 63)) > (uint64_t{0x7FF} << 52);
}

bool same(uint64_t got, uint64_t want) {
    return got == want || (is_nan(got) && is_nan(want));
}

struct Results {
    std::string label;
    std::vector<uint64_t> words;  // sin, cos for each argument
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: trig_check ARGS LABEL=RESULTS...\n");
        return 2;
    }
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    const std::vector<uint64_t> args = read_words(argv[1]);
    std::vector<Results> results;
    for (int i = 2; i < argc; ++i) {
        const std::string spec = argv[i];
        const size_t eq = spec.find('=');
        results.push_back({spec.substr(0, eq), read_words(spec.substr(eq + 1).c_str())});
        if (results.back().words.size() != 2 * args.size()) {
            std::fprintf(stderr, "%s: %zu results for %zu arguments\n", spec.c_str(),
                         results.back().words.size() / 2, args.size());
            return 1;
        }
    }
    std::vector<uint64_t> right(2 * args.size());
    for (size_t k = 0; k < args.size(); ++k) {
        right[2 * k] = correct(mpfr_sin, double_of(args[k]));
        right[2 * k + 1] = correct(mpfr_cos, double_of(args[k]));
    }
    std::printf("%zu arguments\n%-16s %12s %12s %12s %12s %12s\n", args.size(), "target",
                "sin!=ref", "cos!=ref", "either!=ref", "sin!=CR", "cos!=CR");
    std::vector<std::string> wrong;
    for (const Results& r : results) {
        size_t d[5] = {};
        for (size_t k = 0; k < args.size(); ++k) {
            const bool s = r.words[2 * k] != results[0].words[2 * k];
            const bool c = r.words[2 * k + 1] != results[0].words[2 * k + 1];
            d[0] += s;
            d[1] += c;
            d[2] += s || c;
            for (int f = 0; f < 2; ++f) {
                const uint64_t got = r.words[2 * k + f];
                if (!same(got, right[2 * k + f])) {
                    d[3 + f] += 1;
                    if (d[3] + d[4] <= 3) {
                        char line[160];
                        std::snprintf(line, sizeof line, "%s %s(%016llx) = %016llx, not %016llx",
                                      r.label.c_str(), f == 0 ? "sin" : "cos",
                                      static_cast<unsigned long long>(args[k]),
                                      static_cast<unsigned long long>(got),
                                      static_cast<unsigned long long>(right[2 * k + f]));
                        wrong.push_back(line);
                    }
                }
            }
        }
        std::printf("%-16s %12zu %12zu %12zu %12zu %12zu\n", r.label.c_str(), d[0], d[1], d[2],
                    d[3], d[4]);
    }
    for (const std::string& w : wrong) {
        std::printf("%s\n", w.c_str());
    }
    return 0;
}
