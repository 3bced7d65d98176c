/*
 * Turns a ReplayFile into one run of bytes and back, and handles the variable-length numbers of
 * its event stream. encode_replay and decode_replay go through the same fields in the same order,
 * so a change to one needs its match in the other. A crc32 of all that precedes it ends the file,
 * and decoding compares it before taking any field but the version. EventReader then walks the
 * decoded events; its failure flag stays set once raised, so a caller may read several values and
 * ask failed() once.
 */
#include "replay/replay_file.h"

#include <cstring>

#include "base/checksums.h"
#include "base/le_bytes.h"

namespace replay {

namespace {

// The settings length byte for a run that had no settings file.
constexpr uint8_t NO_SETTINGS = 255;
// Has to stay below NO_SETTINGS, or a real length could be read as no settings at all.
constexpr size_t MAX_SETTINGS = 64;

void put_u8(std::vector<uint8_t>* out, uint8_t v) {
    out->push_back(v);
}

}  // namespace

// Bit 7 of a byte says that another follows: 300 gives AC 02, its low seven bits with the flag,
// then 300 >> 7 = 2. Zero still takes one byte.
void put_varint(std::vector<uint8_t>* out, uint64_t v) {
    while (v >= 0x80) {
        out->push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out->push_back(static_cast<uint8_t>(v));
}

void put_zigzag(std::vector<uint8_t>* out, int64_t v) {
    // The sign moves to the lowest bit, so that small negative numbers stay short: 0, -1, 1, -2
    // become 0, 1, 2, 3.
    put_varint(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

std::vector<uint8_t> encode_replay(const ReplayFile& file) {
    const ReplayHeader& h = file.header;
    std::vector<uint8_t> out(MAGIC, MAGIC + sizeof MAGIC);
    append_le(&out, FORMAT_VERSION, 2);
    // The length has one byte, so a longer name loses its end.
    const size_t build_len = std::min<size_t>(h.build.size(), 255);
    put_u8(&out, static_cast<uint8_t>(build_len));
    out.insert(out.end(), h.build.begin(),
               h.build.begin() + static_cast<std::ptrdiff_t>(build_len));
    append_le(&out, h.data_hash, 8);
    const size_t settings_len = std::min(h.settings.size(), MAX_SETTINGS);
    // An empty settings file is stored as length 0, which keeps it apart from no file, 255.
    put_u8(&out, h.has_settings ? static_cast<uint8_t>(settings_len) : NO_SETTINGS);
    if (h.has_settings) {
        out.insert(out.end(), h.settings.begin(),
                   h.settings.begin() + static_cast<std::ptrdiff_t>(settings_len));
    }
    append_le(&out, static_cast<uint64_t>(h.race_first_tick), 8);
    append_le(&out, static_cast<uint64_t>(h.race_last_tick), 8);
    append_le(&out, static_cast<uint64_t>(h.ticks), 8);
    append_le(&out, h.final_hash, 8);
    append_le(&out, static_cast<uint32_t>(h.best_lap), 4);
    append_le(&out, file.startup_bytes, 4);
    append_le(&out, file.snapshot.size(), 4);
    out.insert(out.end(), file.snapshot.begin(), file.snapshot.end());
    append_le(&out, file.events.size(), 4);
    append_le(&out, file.done_bits, 8);
    out.insert(out.end(), file.events.begin(), file.events.end());
    // done must hold at least this many bytes: 9 bits take (9 + 7) / 8 = 2.
    out.insert(out.end(), file.done.begin(),
               file.done.begin() + static_cast<std::ptrdiff_t>((file.done_bits + 7) / 8));
    // Has to come last, since the sum covers every byte before it, the magic included.
    append_le(&out, crc32(out.data(), out.size()), 4);
    return out;
}

// On false, file may be partly filled and error is set; on true, error is left as it was.
bool decode_replay(const uint8_t* bytes, size_t size, ReplayFile* file, std::string* error) {
    *file = ReplayFile();
    const auto fail = [error](const char* why) {
        *error = why;
        return false;
    };
    if (size < sizeof MAGIC || std::memcmp(bytes, MAGIC, sizeof MAGIC) != 0) {
        return fail("not a replay file");
    }
    if (size > MAX_FILE_BYTES) {
        return fail("too large for a replay file");
    }
    // With 14 bytes or more, the subtractions below cannot wrap and the version's two bytes are
    // there to read.
    if (size < sizeof MAGIC + 2 + 4) {
        return fail("cut short");
    }
    uint64_t stored_crc = 0;
    ByteReader tail(bytes + size - 4, 4);
    tail.le(&stored_crc, 4);
    // Spans what lies between the magic and the check sum, so no field can be read out of either.
    ByteReader r(bytes + sizeof MAGIC, size - sizeof MAGIC - 4);
    uint64_t version = 0;
    r.le(&version, 2);
    // Tested ahead of the check sum, so that another version is reported as such and not as
    // damage.
    if (version != FORMAT_VERSION) {
        *error = "format version " + std::to_string(version) +
                 ", which this build does not play (it plays version " +
                 std::to_string(FORMAT_VERSION) + ")";
        return false;
    }
    if (crc32(bytes, size - 4) != stored_crc) {
        return fail("damaged or cut short (its check sum does not match)");
    }
    ReplayHeader& h = file->header;
    uint8_t build_len = 0;
    uint8_t settings_len = 0;
    uint64_t first = 0, last = 0, ticks = 0, best_lap = 0, snapshot_bytes = 0, event_bytes = 0;
    if (!r.byte(&build_len)) {
        return fail("cut short in its header");
    }
    std::vector<uint8_t> build;
    if (!r.bytes(&build, build_len) || !r.le(&h.data_hash, 8) || !r.byte(&settings_len)) {
        return fail("cut short in its header");
    }
    h.build.assign(build.begin(), build.end());
    h.has_settings = settings_len != NO_SETTINGS;
    // Lengths 65 to 254 are never written, and are refused here.
    if (h.has_settings && (settings_len > MAX_SETTINGS || !r.bytes(&h.settings, settings_len))) {
        return fail("its settings are cut short or too long");
    }
    if (!r.le(&first, 8) || !r.le(&last, 8) || !r.le(&ticks, 8) || !r.le(&h.final_hash, 8) ||
        !r.le(&best_lap, 4) || !r.le(&file->startup_bytes, 4) || !r.le(&snapshot_bytes, 4)) {
        return fail("cut short in its header");
    }
    if (!r.bytes(&file->snapshot, snapshot_bytes)) {
        return fail("cut short in its snapshot");
    }
    if (!r.le(&event_bytes, 4) || !r.le(&file->done_bits, 8)) {
        return fail("cut short in its header");
    }
    h.race_first_tick = static_cast<int64_t>(first);
    h.race_last_tick = static_cast<int64_t>(last);
    h.ticks = static_cast<int64_t>(ticks);
    h.best_lap = static_cast<int32_t>(static_cast<uint32_t>(best_lap));
    // First and last both at -1, the header's defaults, pass this test.
    if (h.ticks < 0 || h.race_first_tick < -1 || h.race_last_tick < h.race_first_tick ||
        h.race_last_tick > h.ticks) {
        return fail("its race lies outside its ticks");
    }
    // Whole bytes for the bits, without the sum that wraps round for a count near 2^64.
    const uint64_t done_bytes = file->done_bits / 8 + (file->done_bits % 8 != 0 ? 1 : 0);
    // The bit count may be anything up to 2^64 - 1, so its bytes are held against the file's size
    // before they are asked for.
    if (!r.bytes(&file->events, event_bytes) || done_bytes > size ||
        !r.bytes(&file->done, done_bytes)) {
        return fail("cut short in its events");
    }
    // A matching check sum does not rule out extra bytes after the last part.
    if (r.at() != size - sizeof MAGIC - 4) {
        return fail("longer than its parts");
    }
    if (file->startup_bytes > file->events.size()) {
        return fail("its start-up is longer than its events");
    }
    return true;
}

// The 0 given past the end has no continuation bit and is no Tag, so varint and skip_event both
// stop on it.
uint8_t EventReader::byte() {
    if (at_end()) {
        failed_ = true;
        return 0;
    }
    return (*events_)[pos_++];
}

// Takes at most ten bytes, shifts 0 to 63; a tenth that still announces another fails the reader.
// AC 02 gives 44 + (2 << 7) = 300.
uint64_t EventReader::varint() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const uint8_t b = byte();
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            return v;
        }
    }
    failed_ = true;
    return 0;
}

int64_t EventReader::zigzag() {
    const uint64_t v = varint();
    // The lowest bit becomes a mask of all zeros or all ones: 5 gives 2 ^ -1 = -3.
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

uint64_t EventReader::u64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        v |= static_cast<uint64_t>(byte()) << (8 * i);
    }
    return v;
}

// What each case reads must match what is recorded for its tag, or the next tag would be taken
// from the middle of an event. After a failure the position is not put back.
uint8_t EventReader::skip_event() {
    const uint8_t tag = byte();
    switch (static_cast<Tag>(tag)) {
        case Tag::Timer:
            break;
        case Tag::Message:
            byte();
            varint();
            break;
        case Tag::Clock:
        case Tag::TickCount:
        case Tag::Box:
            zigzag();
            break;
        case Tag::Held:
            // Testing failed_ ends the loop at the stream's end, however large a count a damaged
            // event claims.
            for (uint64_t n = varint(); n > 0 && !failed_; --n) {
                byte();
            }
            break;
        case Tag::Answer:
            byte();
            byte();
            break;
        case Tag::WindowRect:
            for (int i = 0; i < 4; ++i) {
                zigzag();
            }
            break;
        case Tag::Check:
            varint();
            u64();
            break;
        // An unknown tag has no known length, so there is no way to step over it to the next
        // event.
        default:
            failed_ = true;
            return 0;
    }
    return failed_ ? 0 : tag;
}

}  // namespace replay
