// The race frame of bench_frame.cpp, timed without Google Benchmark, so that the same race
// can be timed in WebAssembly under node: a lap at full speed, Space held from the start
// and the nose steered towards the tunnel's axis by bench_frame's pilot, on the headless
// backend's virtual clock. Prints the median, the 99th percentile and the mean of the frame
// times over every lap flown.
//   time-race-frames [LAPS]      (node time-race-frames.js [LAPS] for the WebAssembly)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/posix/posix_files.h"
#include "shell/game.h"
#include "shell/images.h"
#include "shell/keys.h"
#include "shell/race_mode.h"
#include "sound/setup.h"
#include "world/course.h"
#include "world/ringwall.h"

namespace {

constexpr int32_t DEFAULT_BEST = 5940000;
constexpr int64_t LAP_FRAME_LIMIT = 100000;
constexpr double PILOT_GAIN = 0.1;
constexpr double PILOT_DAMP = 1.0;
constexpr double PILOT_RATE = 0.1;
constexpr double PILOT_DEADBAND = 0.1;

// bench_frame's pilot: aims at a pitch that brings the craft back to the tunnel's axis and
// at a pitch rate that reaches that pitch.
std::vector<uint8_t> steering(const PLAYERWORK& player) {
    const double aim =
        std::clamp(-PILOT_GAIN * player.dis.y - PILOT_DAMP * player.v.y, -40.0, 40.0);
    const double rate = std::clamp(PILOT_RATE * (aim - player.roll.x), -8.0, 8.0);
    if (player.s_r < rate - PILOT_DEADBAND) {
        return {platform::vk::SPACE, platform::vk::UP};
    }
    if (player.s_r > rate + PILOT_DEADBAND) {
        return {platform::vk::SPACE, platform::vk::DOWN};
    }
    return {platform::vk::SPACE};
}

// bench_frame's race: the window contents set up as at creation, a race just prepared.
struct Race {
    Game g;
    platform::PosixFiles files{{HG_SOURCE_DIR "/data", "", platform::SettingsPlaces::None, ""}};
    platform::HeadlessPlatform plat{pilot_keys()};

    Race() {
        g.plat = &plat;
        plat.create_window("Hoxen Glimp!", 320, 240);
        g.records = std::make_unique<WorkRecords>();
        WorkRecords& r = *g.records;
        r.m_timer.lap_best = DEFAULT_BEST;
        g.f_snd = 1;
        setup_images_and_palette(g);
        plat.set_timer(24);
        set_v_bmp(&r.ring);
        for (int32_t k = 0; k < RING_SHAPES; ++k) {
            set_ringwall(&r.ring, ringwallpara, k);
        }
        sound_setup(&r.sound, &plat.wave(), files);
        g.created = true;
        g.mode = MODE_RACE;
        g.s_mode = SMODE_INIT;
        next_tick();
        race_init(g);
    }
    ~Race() {
        sound_shutdown(&g.records->sound);
        release_images(g);
    }

    platform::HeadlessOptions pilot_keys() {
        platform::HeadlessOptions o;
        o.ticks = -1;
        o.tick_input = [this](int64_t, std::vector<platform::KeyLine>* lines) {
            lines->push_back({0, false, steering(g.records->player)});
            return true;
        };
        return o;
    }

    void next_tick() {
        while (plat.get_message().msg != platform::Msg::Timer) {
        }
        poll_keys(g.keyon, plat);
    }

    void race_frame() {
        if (g.main_loop == 0) {
            next_tick();
        }
        race_run(g);
        g.main_loop ^= 1;
    }

    bool goal_reached() const { return g.records->mes.f_play != 0; }
};

// The time of every frame of one lap, in microseconds.
void time_lap(std::vector<double>* us) {
    using clock = std::chrono::steady_clock;
    Race race;
    for (int64_t n = 0; !race.goal_reached() && n < LAP_FRAME_LIMIT; ++n) {
        const clock::time_point t0 = clock::now();
        race.race_frame();
        const clock::time_point t1 = clock::now();
        us->push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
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
