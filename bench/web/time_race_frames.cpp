// The race frame of bench_frame.cpp, timed without Google Benchmark, so that the same race
// can be timed in WebAssembly under node: the lap of race_pilot.h, every frame timed.
// Prints the median, the 99th percentile and the mean of the frame times over every lap.
//   time-race-frames [LAPS]      (node time-race-frames.js [LAPS] for the WebAssembly)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../race_pilot.h"

namespace {

// The time of every frame of one lap, in microseconds.
void time_lap(std::vector<double>* us) {
    bench::Race race;
    for (int64_t n = 0; !race.goal_reached() && n < bench::LAP_FRAME_LIMIT; ++n) {
        us->push_back(race.timed_race_frame() * 1e6);
    }
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
    const int laps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<double> us;
    for (int i = 0; i < laps; ++i) {
        time_lap(&us);
    }
    double sum = 0;
    for (const double t : us) {
        sum += t;
    }
    std::printf("%d laps, %zu frames: p50_us=%.1f p99_us=%.1f mean_us=%.1f fps=%.0f\n", laps,
                us.size(), percentile(us, 0.50), percentile(us, 0.99),
                sum / static_cast<double>(us.size()), 1e6 * static_cast<double>(us.size()) / sum);
    return 0;
}
