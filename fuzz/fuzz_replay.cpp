// Replay files: any bytes are read without harm; any event stream, sealed with a good check
// sum so that it gets past the reader, plays back with the real data files until it ends or
// the game leaves it; and any change to the state of a kept race's snapshot, sealed again
// with its hashes as a forger would seal it, is refused or played, never reading or writing
// outside a buffer and never hanging. A recording that verifies has played to its header's
// last tick and to the state hash it names.
//
// Input: one byte choosing the form (0 mod 3: the bytes are the whole file; 1: they are the
// event stream of a file made around them; 2: they are changes to a kept race's snapshot,
// three bytes of offset into its state and one of the value to put there, each), then the
// bytes. Every event is at least a byte, so a stream plays for no more ticks than it has
// bytes (tools/fuzz.sh keeps them short).
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/headless/headless.h"
#include "platform/headless/keyscript.h"
#include "replay/booted_state.h"
#include "replay/playback.h"
#include "replay/recording.h"
#include "replay/snapshot.h"
#include "shell/game.h"

namespace {

// The ticks a made file claims to hold.
constexpr int64_t MAX_TICKS = 64;

platform::MemoryFiles& data_files() {
    static platform::MemoryFiles files = shipped_data_files(HG_DATA_DIR);
    return files;
}

// A short race kept as the desktop keeps it, its snapshot read, and the booted state its
// snapshot is stored against: made once.
struct KeptRace {
    replay::ReplayFile file;
    replay::Snapshot snapshot;
    std::vector<uint8_t> booted;
};

const KeptRace& kept_race() {
    static const KeptRace race = [] {
        // A copy: the keeper writes its recordings beside the settings in it.
        platform::MemoryFiles files = data_files();
        platform::HeadlessOptions o;
        o.files = &files;
        o.ticks = 40;
        o.convert_pictures = false;
        std::string why;
        platform::parse_key_timeline("5 S\n8 SPACE UP\n30 ESC\n", &o.keys, &why);
        platform::HeadlessPlatform headless(std::move(o));
        replay::play_keeping_races(headless);
        KeptRace k;
        const std::vector<uint8_t>& bytes = files.beside[replay::RaceKeeper::LAST_RACE];
        k.booted = booted_state(files);
        if (!replay::decode_replay(bytes.data(), bytes.size(), &k.file, &why) ||
            !replay::decode_snapshot(k.file.snapshot, k.booted, &k.snapshot, &why)) {
            std::abort();  // a race the keeper kept must read back
        }
        return k;
    }();
    return race;
}

// The kept race with its snapshot's state changed at the places the input names.
replay::ReplayFile changed_snapshot(const uint8_t* data, size_t size) {
    const KeptRace& k = kept_race();
    replay::Snapshot s = k.snapshot;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const size_t at = (size_t{data[i]} | size_t{data[i + 1]} << 8 | size_t{data[i + 2]} << 16) %
                          s.state.size();
        s.state[at] = data[i + 3];
    }
    replay::ReplayFile file = k.file;
    file.snapshot = replay::encode_snapshot(s, k.booted);
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    platform::MemoryFiles& files = data_files();
    static const uint64_t data_hash = replay::data_files_hash(files);
    replay::ReplayFile file;
    std::string why;
    switch (data[0] % 3) {
        case 0:
            if (!replay::decode_replay(data + 1, size - 1, &file, &why)) {
                return 0;
            }
            break;
        case 1: {
            file.header.data_hash = data_hash;
            file.header.ticks = MAX_TICKS;
            file.events = bytes_of(data + 1, size - 1);
            file.done = file.events;
            file.done_bits = file.done.size() * 8;
            const std::vector<uint8_t> sealed = replay::encode_replay(file);
            if (!replay::decode_replay(sealed.data(), sealed.size(), &file, &why)) {
                std::abort();  // a file the writer made must read back
            }
            break;
        }
        default:
            file = changed_snapshot(data + 1, size - 1);
            break;
    }
    platform::HeadlessOptions o;
    o.files = &files;
    o.ticks = MAX_TICKS;
    o.convert_pictures = false;
    platform::HeadlessPlatform output(std::move(o));
    replay::PlaybackPlatform plat(file, files, &output, replay::PlaybackOptions{});
    TraceLog log;
    Game g;
    replay::follow_playback(g, plat, log);
    WinMain(g, plat);
    if (plat.finished() &&
        (plat.tick() + 1 != file.header.ticks || plat.state_hash() != file.header.final_hash)) {
        std::abort();  // verified, but not to the recording's end
    }
    return 0;
}
