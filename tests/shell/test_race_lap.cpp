// A whole lap flown by a steering program through the headless backend: the start line,
// the goal line, the first lap's best time and its place in the settings file.
#include <cstring>

#include "game_run.h"
#include "shell/config.h"
#include "shell/keys.h"

namespace {

using platform::KeyLine;

// Holds S, releases it, then flies along the tunnel's axis.
class LapPilot {
  public:
    explicit LapPilot(const std::unique_ptr<Game>* game) : game_(game) {}

    bool operator()(int64_t tick, std::vector<KeyLine>* lines) {
        const Game& g = **game_;
        if (g.records && g.mode == MODE_RACE && g.records->mes.f_play != 0) {
            return false;  // a lap has been finished: end the run
        }
        std::vector<uint8_t> held;
        if (tick < 4) {
            held.push_back('S');
        } else if (tick >= 6) {
            steer(&held);
        }
        lines->push_back({tick, false, held});
        return true;
    }

  private:
    // Cruises at half speed. A positive pitch moves the craft down the screen (+y), and
    // the keys change the pitch rate: aim the pitch at one that brings the craft back to
    // the axis, and the rate at that pitch.
    void steer(std::vector<uint8_t>* held) const {
        const Game& g = **game_;
        if (!g.records || g.mode != MODE_RACE) {
            return;
        }
        const PLAYERWORK& p = g.records->player;
        if (p.s_v < 50.0) {
            held->push_back(platform::vk::SPACE);
        }
        const double want = clamp(-(0.05 * p.dis.y + 0.5 * p.v.y), 10.0);
        const double want_rate = clamp(0.3 * (want - p.roll.x), 6.0);
        if (p.s_r < want_rate - 0.2) {
            held->push_back(platform::vk::UP);
        } else if (p.s_r > want_rate + 0.2) {
            held->push_back(platform::vk::DOWN);
        }
    }

    static double clamp(double v, double limit) {
        return v > limit ? limit : v < -limit ? -limit : v;
    }

    const std::unique_ptr<Game>* game_;
};

TEST_F(GameRun, AFlownLapStartsAtTheStartLineEndsAtTheGoalAndIsSavedAsTheBest) {
    platform::HeadlessOptions o;
    o.ticks = 4000;
    o.tick_input = LapPilot(&game);
    int stt = -1, gol = -1, con = -1;
    int32_t first_lap = 0;
    on_frame = [&](const Game& g) {
        const int i = static_cast<int>(frames.size()) - 1;
        const std::string& e = frames.back().events;
        if (stt < 0 && e.find("req=QL8_STT") != std::string::npos) {
            stt = i;
        }
        if (gol < 0 && e.find("req=QL8_GOL") != std::string::npos) {
            gol = i;
            first_lap = g.records->m_timer.lap;
        }
        if (con < 0 && e.find("req=QL8_CON") != std::string::npos) {
            con = i;
        }
    };
    ASSERT_EQ(run(std::move(o)), 0);
    ASSERT_GE(stt, 0) << "never reached the start line";
    ASSERT_GT(gol, stt) << "never reached the goal line";
    EXPECT_EQ(con, gol) << "the first lap is a new best, asked for in the goal's frame";
    EXPECT_GT(first_lap, 10000);
    const std::vector<uint8_t> cfg = settings_file();
    ASSERT_EQ(cfg.size(), 12u);
    int32_t saved = 0;
    std::memcpy(&saved, cfg.data() + 8, 4);
    EXPECT_EQ(saved, first_lap);
}

}  // namespace
