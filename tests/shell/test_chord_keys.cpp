// The two keys that only work together: Q with Space leaves the race, E with Space forgets
// the best lap. Either alone, or Space alone, must do nothing of the kind: a forgotten best
// lap is the one loss a player cannot undo.
#include <cstring>
#include <optional>

#include "game_run.h"
#include "race/timer.h"

namespace {

using platform::KeyLine;
namespace vk = platform::vk;

constexpr int32_t SAVED_BEST = 83450;
// Ticks the chord is held, and ticks the game then runs on before the run ends.
constexpr int64_t HOLD_TICKS = 3;
constexpr int64_t AFTER_TICKS = 4;

// Where the chord is pressed.
enum class Moment { Title, Racing, AtRetry };

const char* moment_name(Moment m) {
    switch (m) {
        case Moment::Title:
            return "on the title";
        case Moment::Racing:
            return "in the race";
        case Moment::AtRetry:
            return "at RETRY?";
    }
    return "";
}

// Brings the game to the moment, holds the chord there, and ends the run a little later.
// At RETRY?: full speed to the start line, then the craft coasts to a standstill until
// the banner asks.
class ChordPlayer {
  public:
    ChordPlayer(const std::unique_ptr<Game>* game, Moment moment, std::vector<uint8_t> chord)
        : game_(game), moment_(moment), chord_(std::move(chord)) {}

    bool operator()(int64_t tick, std::vector<KeyLine>* lines) {
        if (!chord_from_ && reached()) {
            chord_from_ = tick;
        }
        if (chord_from_ && tick >= *chord_from_ + HOLD_TICKS + AFTER_TICKS) {
            return false;
        }
        std::vector<uint8_t> held;
        if (chord_from_) {
            if (tick < *chord_from_ + HOLD_TICKS) {
                held = chord_;
            }
        } else if (moment_ != Moment::Title && tick >= 10 && tick < 12) {
            held.push_back('S');
        } else if (moment_ == Moment::AtRetry && tick >= 14 && !timing()) {
            held.push_back(vk::SPACE);
        }
        lines->push_back({tick, false, held});
        return true;
    }

  private:
    bool reached() const {
        const Game& g = **game_;
        if (!g.records) {
            return false;
        }
        const WorkRecords& r = *g.records;
        switch (moment_) {
            case Moment::Title:
                return g.mode == MODE_TITLE && g.s_mode == SMODE_RUN;
            case Moment::Racing:
                return g.mode == MODE_RACE && g.s_mode == SMODE_RUN && r.mes.f_ready != 0;
            case Moment::AtRetry:
                return g.mode == MODE_RACE && r.mes.f_retry != 0;
        }
        return false;
    }

    bool timing() const {
        const Game& g = **game_;
        return g.records && g.records->mes.f_coas != 0;
    }

    const std::unique_ptr<Game>* game_;
    Moment moment_;
    std::vector<uint8_t> chord_;
    std::optional<int64_t> chord_from_;
};

struct Row {
    std::vector<uint8_t> chord;
    const char* keys;
    Moment moment;
    int32_t mode;  // the mode the game is left in
    int32_t best;  // the best lap it holds and saves
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.keys << " " << moment_name(row.moment);
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    const char* at[] = {"OnTheTitle", "InTheRace", "AtRetry"};
    return std::string(info.param.keys) + at[static_cast<int>(info.param.moment)];
}

class ChordKeys : public GameRun, public ::testing::WithParamInterface<Row> {
  protected:
    void SetUp() override {
        GameRun::SetUp();
        CONFIGWORK c = {};
        c.f_snd = 1;
        c.best = SAVED_BEST;
        put_settings(c);
    }
};

TEST_P(ChordKeys, LeaveTheModeAndKeepTheBestLapAsTheyShould) {
    const Row& row = GetParam();
    ChordPlayer player(&game, row.moment, row.chord);
    int32_t mode = -1, best = 0;
    on_frame = [&](const Game& g) {
        mode = g.mode;
        best = g.records->m_timer.lap_best;
    };
    platform::HeadlessOptions o;
    o.ticks = 3000;
    o.tick_input = std::ref(player);
    ASSERT_EQ(run(std::move(o)), 0);
    EXPECT_EQ(mode, row.mode);
    EXPECT_EQ(best, row.best);
    const std::vector<uint8_t> cfg = settings_file();
    ASSERT_EQ(cfg.size(), 12u);
    int32_t saved = 0;
    std::memcpy(&saved, cfg.data() + 8, 4);
    EXPECT_EQ(saved, row.best);
}

// Held keys and the moment → the mode the game is left in and the best lap it keeps.
INSTANTIATE_TEST_SUITE_P(
    HeldKeys, ChordKeys,
    ::testing::Values(Row{{'Q'}, "Q", Moment::Racing, MODE_RACE, SAVED_BEST},
                      Row{{'Q', vk::SPACE}, "QSpace", Moment::Racing, MODE_TITLE, SAVED_BEST},
                      Row{{'E'}, "E", Moment::Racing, MODE_RACE, SAVED_BEST},
                      Row{{'E', vk::SPACE}, "ESpace", Moment::Racing, MODE_RACE, NO_BEST_LAP},
                      Row{{vk::SPACE}, "Space", Moment::Racing, MODE_RACE, SAVED_BEST},
                      Row{{'Q'}, "Q", Moment::AtRetry, MODE_RACE, SAVED_BEST},
                      Row{{'Q', vk::SPACE}, "QSpace", Moment::AtRetry, MODE_TITLE, SAVED_BEST},
                      Row{{'E'}, "E", Moment::AtRetry, MODE_RACE, SAVED_BEST},
                      Row{{'E', vk::SPACE}, "ESpace", Moment::AtRetry, MODE_RACE, NO_BEST_LAP},
                      Row{{vk::SPACE}, "Space", Moment::AtRetry, MODE_RACE, SAVED_BEST},
                      Row{{'Q'}, "Q", Moment::Title, MODE_TITLE, SAVED_BEST},
                      Row{{'Q', vk::SPACE}, "QSpace", Moment::Title, MODE_TITLE, SAVED_BEST},
                      Row{{'E'}, "E", Moment::Title, MODE_TITLE, SAVED_BEST},
                      Row{{'E', vk::SPACE}, "ESpace", Moment::Title, MODE_TITLE, NO_BEST_LAP},
                      Row{{vk::SPACE}, "Space", Moment::Title, MODE_TITLE, SAVED_BEST}),
    row_name);

}  // namespace
