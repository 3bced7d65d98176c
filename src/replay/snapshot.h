// A snapshot of the game between two ticks: everything a run has changed since its start-up,
// so that a kept race plays from its own first tick instead of from the run's start.
//
// What the start-up builds from the data files and the program's own tables (the images,
// the palette, the pre-built rings, the texture table, the sample store, the effect bank,
// the music text) is not in it: playback boots the game from the recorded start-up, and
// the snapshot holds a hash of those parts to show that the boot built them again. Nor is
// what every frame makes anew before it is read: the frame buffer (a race frame covers the
// whole picture first), the slots' placements (set_tunnel places them in every frame that
// draws the tunnel), the two output buffers (each filled whole from the ring before it is
// written). The state is stored as its difference from the booted game with a race
// prepared, packed; docs/replays.md gives the layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/trace.h"

struct Game;

namespace replay {

struct Snapshot {
    int64_t tick = -1;                // the tick at whose end it was taken
    uint64_t state_hash = 0;          // the recording's state hash after that tick (replay_state.h)
    uint32_t last_clock = 0;          // the last millisecond reading the game was given
    std::array<bool, 256> held = {};  // the keys held as the game sees them
    // What the trace has noted since the tick's last frame (the keys of every mode ask for
    // effects after it): the next frame's line shows it, and the state hash takes it.
    TraceLog trace;
    uint64_t startup_hash = 0;   // what the start-up built (startup_hash)
    uint32_t course_steps = 0;   // where the state's reference has its course (course_steps)
    std::vector<uint8_t> state;  // the game's state, as take_state gives it
};

// The game's state, field by field, little-endian: of one length in a build.
std::vector<uint8_t> take_state(const Game& g);
// Puts a state into a game that has its work records: false with the field that holds a
// value the game never has, which leaves the game's state unusable (it must not run on).
bool put_state(Game& g, const std::vector<uint8_t>& state, std::string* why);

// A hash of what the start-up builds from the data files and the program's tables.
uint64_t startup_hash(const Game& g);

// The ring steps after a race's preparation that bring the course where the game has it:
// with the state's reference there (encode_snapshot), the slots of a race far from its
// start are stored as little.
uint32_t course_steps(const Game& g);

// A hash of everything the snapshot holds, the state included.
uint64_t full_state_hash(const Snapshot& s);

// The snapshot's bytes in a replay file. Its state is stored against a reference both the
// recording and the playback can make: booted (take_state just after the start-up) with a
// race prepared and its course scrolled on by the snapshot's course steps; the difference
// is packed (LZ77). The reference packs the state, and nothing else: any reference gives
// the same state back.
std::vector<uint8_t> encode_snapshot(const Snapshot& s, const std::vector<uint8_t>& booted);
// False with a reason for bytes that are not a whole snapshot, or whose full state hash
// does not match what they hold.
bool decode_snapshot(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& booted,
                     Snapshot* s, std::string* why);

}  // namespace replay
