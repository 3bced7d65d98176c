// Replay files: any bytes are read without harm; and any event stream, sealed with a good
// check sum so that it gets past the reader, plays back with the real data files until it
// ends or the game leaves it, never reading or writing outside a buffer and never hanging.
//
// Input: one byte choosing the form (even: the bytes are the whole file; odd: they are the
// event stream of a file made around them), then the bytes. Every event is at least a byte,
// so a stream plays for no more ticks than it has bytes (tools/fuzz.sh keeps them short).
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/headless/headless.h"
#include "replay/playback.h"
#include "replay/recording.h"
#include "shell/game.h"

namespace {

// The ticks a made file claims to hold.
constexpr int64_t MAX_TICKS = 64;

platform::MemoryFiles& data_files() {
    static platform::MemoryFiles files = shipped_data_files(HG_DATA_DIR);
    return files;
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
    if ((data[0] & 1) == 0) {
        if (!replay::decode_replay(data + 1, size - 1, &file, &why)) {
            return 0;
        }
    } else {
        file.header.data_hash = data_hash;
        file.header.ticks = MAX_TICKS;
        file.events = bytes_of(data + 1, size - 1);
        file.done = file.events;
        file.done_bits = file.done.size() * 8;
        const std::vector<uint8_t> sealed = replay::encode_replay(file);
        if (!replay::decode_replay(sealed.data(), sealed.size(), &file, &why)) {
            std::abort();  // a file the writer made must read back
        }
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
    return 0;
}
