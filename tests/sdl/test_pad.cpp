// The gamepad through the real SDL backend: SDL's virtual joystick, plugged in while the
// game runs, drives a race, and the same race is driven by key events. The game cannot
// tell them apart: every frame has the same key table, craft and picture. SDL's dummy
// video driver stands in for a display; the game's clock counts 24 ms a tick, so that the
// race does not depend on how fast the machine runs it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "forwarding.h"
#include "graphics/bitmap.h"
#include "platform/posix/posix_files.h"
#include "shell/game.h"

namespace {

namespace fs = std::filesystem;
using platform::Message;
using platform::Msg;

// No sound device: the sound step stays out of the comparison.
class NoWave final : public platform::WaveOut {
  public:
    bool open_device() override { return false; }
    void write(int, const uint8_t*) override {}
    bool done(int) override { return true; }
    void reset() override {}
    void close_device() override {}
};

// The SDL backend with the game's clock advanced by each tick, ticks as fast as the game
// takes them, and before each tick the inputs of that tick applied and taken from the queue.
class ScriptedSdl final : public ForwardingPlatform {
  public:
    ScriptedSdl(SdlPlatform* sdl, int64_t ticks, std::function<void(int64_t)> before_tick)
        : ForwardingPlatform(sdl), ticks_(ticks), before_tick_(std::move(before_tick)) {}

    bool set_timer(uint32_t) override { return sdl_->set_timer(1); }
    uint32_t time_get_time() override { return clock_; }
    uint32_t get_tick_count() override { return clock_; }
    // The shipped data files; the run keeps no settings.
    platform::Files& files() override { return files_; }
    platform::WaveOut& wave() override { return wave_; }

    // The inputs of tick n are applied before the backend is asked for a message; a Timer
    // comes only when no event is waiting, so it finds them taken.
    Message get_message() override {
        if (applied_ < tick_ + 1 && tick_ + 1 < ticks_) {
            before_tick_(tick_ + 1);
            applied_ = tick_ + 1;
        }
        const Message m = sdl_->get_message();
        if (m.msg == Msg::Timer) {
            if (++tick_ >= ticks_) {
                return {Msg::Close, 0};
            }
            clock_ += 24;
        }
        return m;
    }

    int64_t tick() const { return tick_; }

  private:
    int64_t ticks_;
    std::function<void(int64_t)> before_tick_;
    int64_t tick_ = -1;
    int64_t applied_ = -1;
    uint32_t clock_ = 1000;
    NoWave wave_;
    platform::PosixFiles files_{{HG_SOURCE_DIR "/data", "", platform::SettingsPlaces::None, ""}};
};

struct Frame {
    int64_t tick;
    int32_t mode, s_mode;
    std::vector<int16_t> keyon;
    double s_v, dis_y, roll_x;
    int32_t map_p, lap_cont;
    uint64_t picture;  // a hash of the visible picture
    bool operator==(const Frame&) const = default;
};

void PrintTo(const Frame& f, std::ostream* os) {
    *os << "tick " << f.tick << " mode " << f.mode << "/" << f.s_mode << " keyon ";
    for (const int16_t k : f.keyon) {
        *os << k;
    }
    *os << " s_v " << f.s_v << " dis.y " << f.dis_y << " roll.x " << f.roll_x << " map_p "
        << f.map_p << " lap_cont " << f.lap_cont << " picture " << f.picture;
}

uint64_t picture_hash(const Game& g) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < 240; ++y) {
        const uint8_t* p = pixel_address(&g.wgbtmsi, 100, y + 100).p;
        for (int x = 0; x < 320; ++x) {
            h = (h ^ p[x]) * 1099511628211ull;
        }
    }
    return h;
}

// The inputs, by name, held from a tick on; the pad's and the keyboard's names alike.
using Script = std::map<int64_t, std::vector<std::string>>;

const Script race = {
    {1, {}},  // the pad is plugged in here
    {3, {"START"}},
    {5, {}},
    {8, {"A"}},
    {30, {"A", "UP"}},
    {45, {"A"}},
    {55, {"A", "STICK_DOWN"}},
    {70, {"A", "STICK_NUDGE"}},  // inside the dead zone: nothing
    {80, {"A", "STICK_UP"}},
    {95, {"A", "DOWN"}},
    {110, {"A", "B"}},
    {115, {"A", "Y"}},
    {120, {"A", "BACK"}},  // with A: leave the race
    {130, {"START"}},
    {132, {}},
    {140, {"A"}},
    {150, {"A", "UNPLUG"}},  // the pad goes away while A is held
};

class Pad : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy driver's window never has the keyboard focus, and without it SDL holds
        // back a pad's presses, as it should on a desktop.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    }

    // Runs the game for the script's ticks; apply turns one tick's held names into events.
    std::vector<Frame> run(
        const std::function<void(int64_t, const std::vector<std::string>&)>& apply) {
        SdlPlatform sdl;
        std::vector<std::string> held;
        ScriptedSdl plat(&sdl, 170, [&](int64_t tick) {
            if (const auto it = race.find(tick); it != race.end()) {
                held = it->second;
            }
            apply(tick, held);
        });
        std::vector<Frame> frames;
        Game g;
        g.on_frame = [&](const Game& game, int32_t mode, int32_t s_mode) {
            const WorkRecords& r = *game.records;
            frames.push_back({plat.tick(), mode, s_mode,
                              std::vector<int16_t>(game.keyon, game.keyon + KEYON_ENTRIES),
                              r.player.s_v, r.player.dis.y, r.player.roll.x, r.mapwork.map_p,
                              r.m_timer.lap_cont, picture_hash(game)});
        };
        EXPECT_EQ(WinMain(g, plat), 0);
        return frames;
    }
};

SDL_Keycode key_of(const std::string& name) {
    static const std::map<std::string, SDL_Keycode> keys = {
        {"START", SDLK_s},   {"A", SDLK_SPACE},     {"B", SDLK_n},
        {"Y", SDLK_y},       {"BACK", SDLK_q},      {"UP", SDLK_UP},
        {"DOWN", SDLK_DOWN}, {"STICK_UP", SDLK_UP}, {"STICK_DOWN", SDLK_DOWN},
    };
    const auto it = keys.find(name);
    return it == keys.end() ? SDLK_UNKNOWN : it->second;
}

void push_key(SDL_Keycode key, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = 1;
    for (uint32_t id = 1; id < 16; ++id) {
        if (SDL_GetWindowFromID(id) != nullptr) {
            e.key.windowID = id;
            break;
        }
    }
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
}

TEST_F(Pad, ARaceDrivenByThePadEqualsOneDrivenByTheKeys) {
    std::map<SDL_Keycode, bool> down;
    const std::vector<Frame> by_keys = run([&](int64_t, const std::vector<std::string>& held) {
        std::map<SDL_Keycode, bool> now;
        for (const std::string& name : held) {
            if (name != "UNPLUG" && key_of(name) != SDLK_UNKNOWN) {
                now[key_of(name)] = true;
            }
        }
        if (std::find(held.begin(), held.end(), "UNPLUG") != held.end()) {
            now.clear();  // what the pad held is let go
        }
        for (const auto& [key, was] : down) {
            if (was && !now.count(key)) {
                push_key(key, false);
            }
        }
        for (const auto& [key, is] : now) {
            if (!down[key]) {
                push_key(key, true);
            }
        }
        down = now;
    });

    SDL_Joystick* joystick = nullptr;
    const std::vector<Frame> by_pad = run([&](int64_t tick, const std::vector<std::string>& held) {
        if (tick == 1) {
            SDL_VirtualJoystickDesc desc = {};
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            desc.name = "virtual pad";
            const int index = SDL_JoystickAttachVirtualEx(&desc);
            ASSERT_GE(index, 0) << SDL_GetError();
            joystick = SDL_JoystickOpen(index);
            ASSERT_NE(joystick, nullptr) << SDL_GetError();
        }
        if (joystick == nullptr) {
            return;
        }
        const auto has = [&held](const char* name) {
            return std::find(held.begin(), held.end(), name) != held.end();
        };
        if (has("UNPLUG")) {
            SDL_JoystickClose(joystick);
            SDL_JoystickDetachVirtual(0);
            joystick = nullptr;
            return;
        }
        const struct {
            const char* name;
            SDL_GameControllerButton button;
        } buttons[] = {
            {"A", SDL_CONTROLLER_BUTTON_A},
            {"B", SDL_CONTROLLER_BUTTON_B},
            {"Y", SDL_CONTROLLER_BUTTON_Y},
            {"START", SDL_CONTROLLER_BUTTON_START},
            {"BACK", SDL_CONTROLLER_BUTTON_BACK},
            {"UP", SDL_CONTROLLER_BUTTON_DPAD_UP},
            {"DOWN", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
        };
        for (const auto& b : buttons) {
            SDL_JoystickSetVirtualButton(joystick, b.button, has(b.name) ? 1 : 0);
        }
        const int16_t y = has("STICK_UP")      ? -20000
                          : has("STICK_DOWN")  ? 30000
                          : has("STICK_NUDGE") ? -6000
                                               : 0;
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, y);
    });

    ASSERT_EQ(by_keys.size(), by_pad.size());
    ASSERT_GE(by_keys.size(), 300u);
    for (size_t i = 0; i < by_keys.size(); ++i) {
        ASSERT_EQ(by_keys[i], by_pad[i]) << "frame " << i << ", tick " << by_keys[i].tick;
    }
    // The race ran: the craft moved, and Back with A left it for the title.
    bool raced = false, left = false;
    for (const Frame& f : by_pad) {
        raced = raced || (f.mode == MODE_RACE && f.s_v > 0);
        left = left || (raced && f.mode == MODE_TITLE);
    }
    EXPECT_TRUE(raced);
    EXPECT_TRUE(left);
}

}  // namespace
