// A replay file: everything that entered the game through the platform seam, with
// checkpoints of the game's state and the state after its last tick. A whole run's file
// plays from the run's start; a kept race's holds the run's start-up, a snapshot of the
// game as its race began, and the race. docs/replays.md describes the format byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace replay {

constexpr char MAGIC[8] = {'H', 'G', 'R', 'E', 'P', 'L', 'A', 'Y'};
// The hashed state (replay_state.h) and the snapshot's fields belong to the format: a
// change to either is a new version.
constexpr uint16_t FORMAT_VERSION = 2;
// Every 64 ticks the recording notes the state hash, so that playback finds the first
// tick where it left the recording.
constexpr int64_t CHECK_EVERY_TICKS = 64;
// Nothing the game writes comes near; a larger file is not a replay.
constexpr size_t MAX_FILE_BYTES = 64 * 1024 * 1024;

// What the game asked for, in the order it asked; each tag is one byte in the event stream.
enum class Tag : uint8_t {
    Timer = 1,       // get_message gave the tick's Timer
    Message = 2,     // get_message gave another message: u8 message, varint wparam
    Clock = 3,       // time_get_time: zigzag varint, the difference from the last reading
    TickCount = 4,   // get_tick_count: the same
    Held = 5,        // the held keys changed: varint n, then n key codes that toggled
    Box = 6,         // a message box's answer: zigzag varint
    Answer = 7,      // a yes-or-no answer: u8 question (Question), u8 0 or 1
    WindowRect = 8,  // window_rect: four zigzag varints
    Check = 9,       // the state after the frames of a tick: varint tick, u64 hash
};

// The calls whose answer is yes or no (Tag::Answer).
enum class Question : uint8_t {
    CreateWindow = 1,
    FullscreenAvailable = 2,
    EnterFullscreen = 3,
    SetTimer = 4,
    WaveOpen = 5,
};

struct ReplayHeader {
    std::string build;          // the program that recorded it
    uint64_t data_hash = 0;     // the four data files (data_files_hash)
    bool has_settings = false;  // the settings file the run started from, if there was one
    std::vector<uint8_t> settings;
    int64_t race_first_tick = -1;  // the race the file keeps: its preparation
    int64_t race_last_tick = -1;   // and the tick it was left, or the run ended
    int64_t ticks = 0;             // the ticks of the run up to the file's end
    uint64_t final_hash = 0;       // the state hash after the last tick's frames
    int32_t best_lap = 0;          // the new best lap its race set, in ms; 0 for none
};

struct ReplayFile {
    ReplayHeader header;
    // The snapshot the file plays from (snapshot.h), empty for a file that plays from the
    // run's first tick; it is restored once the first startup_bytes of the events, the
    // run's start-up, have been played.
    std::vector<uint8_t> snapshot;
    uint64_t startup_bytes = 0;
    std::vector<uint8_t> events;  // the event stream
    std::vector<uint8_t> done;    // the wave device's done answers, one bit each, in order
    uint64_t done_bits = 0;
};

// The whole file, with its check sum.
std::vector<uint8_t> encode_replay(const ReplayFile& file);
// False with a one-line reason for anything that is not a whole replay of this format.
bool decode_replay(const uint8_t* bytes, size_t size, ReplayFile* file, std::string* error);

// Variable-length numbers of the event stream: seven bits a byte, low bits first.
void put_varint(std::vector<uint8_t>* out, uint64_t v);
void put_zigzag(std::vector<uint8_t>* out, int64_t v);

// Reads the event stream; a read past its end, or a number that runs on, fails the reader.
class EventReader {
  public:
    explicit EventReader(const std::vector<uint8_t>* events) : events_(events) {}
    bool at_end() const { return pos_ >= events_->size(); }
    size_t left() const { return events_->size() - pos_; }
    void skip_to_end() { pos_ = events_->size(); }
    bool failed() const { return failed_; }
    // The next tag without taking it; 0 at the end.
    uint8_t peek() const { return at_end() ? 0 : (*events_)[pos_]; }
    size_t position() const { return pos_; }
    uint8_t byte();
    uint64_t varint();
    int64_t zigzag();
    uint64_t u64();
    // Takes one whole event: its tag, or 0 at the end or for an event it does not know.
    uint8_t skip_event();

  private:
    const std::vector<uint8_t>* events_;
    size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace replay
