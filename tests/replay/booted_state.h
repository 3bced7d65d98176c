// The state a game holds once it has started on the data files and before its first tick:
// what a kept race's snapshot is stored against, as the playback boots it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/headless/headless.h"
#include "replay/recording.h"
#include "replay/snapshot.h"
#include "shell/game.h"

inline std::vector<uint8_t> booted_state(platform::Files& files) {
    platform::HeadlessOptions o;
    o.files = &files;
    o.ticks = 0;
    o.convert_pictures = false;
    platform::HeadlessPlatform headless(std::move(o));
    replay::Recorder unused;
    replay::RecordingPlatform plat(headless, unused);
    Game g;
    std::vector<uint8_t> booted;
    plat.on_between_messages([&] {
        if (booted.empty()) {
            booted = replay::take_state(g);
        }
    });
    WinMain(g, plat);
    return booted;
}
