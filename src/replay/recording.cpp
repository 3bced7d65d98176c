/*
 * Plays the game on a platform that passes calls to a real one and notes in an event stream the
 * answers a playback needs, then cuts that stream into recordings of single races. The race keeper
 * works at three points: after a frame it just compares values and sets flags, between two
 * messages it acts on those flags, and inside a write of the settings it decides whether the best
 * lap's recording is written too. The start-up's events stay at the front of the stream for good,
 * while what follows them is dropped when a snapshot is taken or no race is under way. The
 * recorder has to see a frame before the keeper does, and the game's state as the start-up left it
 * has to be taken before the first snapshot, which is encoded against it.
 */
#include "replay/recording.h"

#include "base/le_bytes.h"
#include "platform/log.h"
#include "replay/replay_state.h"
#include "replay/snapshot.h"
#include "shell/config.h"
#include "shell/game.h"
#include "sound/bank.h"
#include "sound/music.h"
#include "watch/watch.h"

namespace replay {

std::string build_identity() {
    return "hoxen-glimp " HG_VERSION;
}

std::string build_description() {
    return HG_BUILD;
}

namespace {

// The document is never read by the game; for the hash it is read up to the sample store's cap.
constexpr size_t DOCFILE_HASH_CAP = WAVFILE_CAP;

}  // namespace

// Name, fault, size and contents go into one running hash, so the order of the list is part of the
// result. A file that fails to load does not stop the loop: its name and fault still change the
// hash.
uint64_t data_files_hash(platform::Files& files) {
    struct DataFile {
        const char* name;
        size_t cap;
    };
    uint64_t h = HASH_START;
    for (const DataFile& f :
         {DataFile{BGMFILE, BGMFILE_CAP}, DataFile{SOUNDFILE, SOUNDFILE_CAP},
          DataFile{WAVFILE, WAVFILE_CAP}, DataFile{DOCFILE, DOCFILE_HASH_CAP}}) {
        std::vector<uint8_t> bytes;
        const platform::FileFault fault = files.read_data_file(f.name, f.cap, &bytes);
        const uint64_t size = bytes.size();
        // The + 1 takes in the terminating zero, so the end of the name is marked in the hashed
        // bytes.
        h = hash_bytes(h, f.name, std::char_traits<char>::length(f.name) + 1);
        h = hash_bytes(h, &fault, 1);
        uint8_t le[8];
        // Low byte first whatever the machine's own order: a size of 258 gives 2, 1 and six zeros.
        for (int i = 0; i < 8; ++i) {
            le[i] = static_cast<uint8_t>(size >> (8 * i));
        }
        h = hash_bytes(h, le, sizeof le);
        h = hash_bytes(h, bytes.data(), bytes.size());
    }
    return h;
}

// ---------------------------------------------------------------- the recorder

void Recorder::timer() {
    events_.push_back(static_cast<uint8_t>(Tag::Timer));
    ++ticks_;
}

// The message code is stored in one byte, so it has to stay below 256; wparam takes as many bytes
// as its varint needs.
void Recorder::message(platform::Message m) {
    events_.push_back(static_cast<uint8_t>(Tag::Message));
    events_.push_back(static_cast<uint8_t>(m.msg));
    put_varint(&events_, m.wparam);
}

// Both clocks share last_clock_, so a reading is stored against the one before it, whichever clock
// that came from. With the last at 0xFFFFFFF0 and now at 0x10 the difference is 32, not a large
// negative number. The first reading is stored against 0.
void Recorder::clock(Tag tag, uint32_t now) {
    events_.push_back(static_cast<uint8_t>(tag));
    // The counters wrap: the difference is taken in 32 bits, as the game takes it.
    put_zigzag(&events_, static_cast<int32_t>(now - last_clock_));
    last_clock_ = now;
}

// The count goes first, since key codes take up the whole byte range and none is free to mark the
// end.
void Recorder::held(const std::vector<uint8_t>& toggled) {
    events_.push_back(static_cast<uint8_t>(Tag::Held));
    put_varint(&events_, toggled.size());
    events_.insert(events_.end(), toggled.begin(), toggled.end());
}

void Recorder::box(int answer) {
    events_.push_back(static_cast<uint8_t>(Tag::Box));
    put_zigzag(&events_, answer);
}

void Recorder::answer(Question q, bool yes) {
    events_.push_back(static_cast<uint8_t>(Tag::Answer));
    events_.push_back(static_cast<uint8_t>(q));
    events_.push_back(yes ? 1 : 0);
}

void Recorder::window_rect(const platform::WindowRect& r) {
    events_.push_back(static_cast<uint8_t>(Tag::WindowRect));
    for (const int32_t v : {r.left, r.top, r.right, r.bottom}) {
        put_zigzag(&events_, v);
    }
}

// These answers are packed one bit to a call, lowest bit first, apart from the events: the ninth
// call opens a second byte and fills its bit 0. They carry no slot, so they have meaning just by
// the order of the calls.
void Recorder::done(bool yes) {
    if (done_bits_ % 8 == 0) {
        done_.push_back(0);
    }
    if (yes) {
        done_.back() |= static_cast<uint8_t>(1 << (done_bits_ % 8));
    }
    ++done_bits_;
}

void Recorder::settings(bool found, const std::vector<uint8_t>& bytes) {
    header_.has_settings = found;
    header_.settings = found ? bytes : std::vector<uint8_t>();
}

// The marks move forward before each message until the first tick is counted, then stay fixed.
// drop_since_startup() relies on that: the stream is never shorter than the marks.
void Recorder::between_messages() {
    if (ticks_ == 0) {
        startup_bytes_ = events_.size();
        startup_done_bits_ = done_bits_;
    }
}

// Each frame's hash starts from the one before, so a difference in one frame carries on into the
// later checkpoints. The check is written after this frame is hashed and names the tick counted
// from 0: after the 64th timer message that is tick 63.
void Recorder::frame(const Game& g, int32_t mode_ran, int32_t s_mode_ran, const TraceLog& log) {
    hash_ = replay::hash_frame(hash_, g, mode_ran, s_mode_ran, log);
    if (g.main_loop == 1 && ticks_ % CHECK_EVERY_TICKS == 0) {
        events_.push_back(static_cast<uint8_t>(Tag::Check));
        put_varint(&events_, static_cast<uint64_t>(tick()));
        for (int i = 0; i < 8; ++i) {
            events_.push_back(static_cast<uint8_t>(hash_ >> (8 * i)));
        }
    }
}

// Works on copies, so the recorder can go on after a file is made. The tick count and the hash are
// those of the whole run, not of the race alone.
ReplayFile Recorder::file(int64_t first_tick, int64_t last_tick) const {
    ReplayFile f;
    f.header = header_;
    f.header.build = build_identity();
    f.header.race_first_tick = first_tick;
    f.header.race_last_tick = last_tick;
    f.header.ticks = ticks_;
    f.header.final_hash = hash_;
    f.events = events_;
    f.done = done_;
    f.done_bits = done_bits_;
    return f;
}

// Cuts both streams back to their start-up marks. The tick count, the hash and the last clock
// reading are left alone, so they run on across a drop.
void Recorder::drop_since_startup() {
    events_.resize(startup_bytes_);
    done_bits_ = startup_done_bits_;
    // Rounded up to whole bytes: 11 start-up bits keep 2 bytes.
    done_.resize((done_bits_ + 7) / 8);
    if (done_bits_ % 8 != 0) {
        // done() just sets bits and never clears them, so old bits above the cut would show up as
        // later answers. With 11 bits kept the mask is 7, which leaves the low 3 bits of the last
        // byte.
        done_.back() &= static_cast<uint8_t>((1u << (done_bits_ % 8)) - 1);
    }
}

// The events here are the start-up followed by what came after the last drop; startup_bytes tells
// a reader where the two meet.
ReplayFile Recorder::kept_file(int64_t first_tick, int64_t last_tick, std::vector<uint8_t> snapshot,
                               int32_t best_lap) const {
    ReplayFile f = file(first_tick, last_tick);
    f.header.best_lap = best_lap;
    f.snapshot = std::move(snapshot);
    f.startup_bytes = startup_bytes_;
    return f;
}

// ---------------------------------------------------------------- the recording platform

RecordingPlatform::RecordingPlatform(platform::Platform& inner, Recorder& recorder)
    : inner_(inner),
      recorder_(recorder),
      wave_(inner.wave(), recorder),
      files_(inner.files(), recorder) {}

bool RecordingPlatform::create_window(const char* caption, int32_t client_w, int32_t client_h) {
    const bool made = inner_.create_window(caption, client_w, client_h);
    recorder_.answer(Question::CreateWindow, made);
    return made;
}

void RecordingPlatform::set_icon(int32_t w, int32_t h, const uint8_t* rgba) {
    inner_.set_icon(w, h, rgba);
}

platform::WindowRect RecordingPlatform::window_rect() {
    const platform::WindowRect r = inner_.window_rect();
    recorder_.window_rect(r);
    return r;
}

void RecordingPlatform::place_window(int32_t left, int32_t top, int32_t client_w,
                                     int32_t client_h) {
    inner_.place_window(left, top, client_w, client_h);
}

void RecordingPlatform::present(const platform::Picture& picture) {
    inner_.present(picture);
}

void RecordingPlatform::draw_text(int32_t x, int32_t y, const char* utf8) {
    inner_.draw_text(x, y, utf8);
}

void RecordingPlatform::show_cursor(bool shown) {
    inner_.show_cursor(shown);
}

bool RecordingPlatform::fullscreen_available() {
    const bool yes = inner_.fullscreen_available();
    recorder_.answer(Question::FullscreenAvailable, yes);
    return yes;
}

bool RecordingPlatform::enter_fullscreen(int32_t w, int32_t h, int32_t bpp, int32_t row) {
    const bool yes = inner_.enter_fullscreen(w, h, bpp, row);
    recorder_.answer(Question::EnterFullscreen, yes);
    return yes;
}

void RecordingPlatform::leave_fullscreen() {
    inner_.leave_fullscreen();
}

bool RecordingPlatform::set_timer(uint32_t period_ms) {
    const bool yes = inner_.set_timer(period_ms);
    recorder_.answer(Question::SetTimer, yes);
    return yes;
}

void RecordingPlatform::kill_timer() {
    inner_.kill_timer();
}

// Compares the 256 key codes with held_ and records those that changed, in rising order. The event
// holds toggles, not states, so held_ must change together with what is recorded.
void RecordingPlatform::note_held() {
    std::vector<uint8_t> toggled;
    for (int vk = 0; vk < 256; ++vk) {
        const bool now = inner_.key_held(static_cast<uint8_t>(vk));
        if (now != held_[vk]) {
            held_[vk] = now;
            toggled.push_back(static_cast<uint8_t>(vk));
        }
    }
    if (!toggled.empty()) {
        recorder_.held(toggled);
    }
}

// The hook runs before the next message is fetched, so a snapshot or a cut made there falls after
// the events of one tick and before those of the next.
platform::Message RecordingPlatform::get_message() {
    recorder_.between_messages();
    if (between_) {
        between_();
    }
    const platform::Message m = inner_.get_message();
    // Taking a message is what changes the held keys: the change is noted first, so that
    // playback has the keys in place when it hands the message over.
    note_held();
    // Timer 1 is what counts as a tick. A timer message with another wparam is recorded as an
    // ordinary message and leaves the tick count as it is.
    if (m.msg == platform::Msg::Timer && m.wparam == 1) {
        recorder_.timer();
    } else {
        recorder_.message(m);
    }
    return m;
}

void RecordingPlatform::post_message(platform::Message m) {
    inner_.post_message(m);
}

// Answered from the noted keys and not from inner_, so the game can't see a change that is not in
// the recording yet.
bool RecordingPlatform::key_held(uint8_t vk) {
    return held_[vk];
}

int RecordingPlatform::message_box(const char* text_utf8, const char* english,
                                   const char* caption_utf8, platform::BoxIcon icon,
                                   platform::BoxButtons buttons, bool owner_window) {
    const int answer =
        inner_.message_box(text_utf8, english, caption_utf8, icon, buttons, owner_window);
    recorder_.box(answer);
    // A key pressed or let go while the box was open is noted here, after the answer, so the game
    // sees it before its next message.
    note_held();
    return answer;
}

void RecordingPlatform::about_box(const char* caption_utf8, const char* english,
                                  const platform::AboutPicture& picture) {
    inner_.about_box(caption_utf8, english, picture);
    note_held();
}

uint32_t RecordingPlatform::time_get_time() {
    const uint32_t now = inner_.time_get_time();
    recorder_.clock(Tag::Clock, now);
    return now;
}

uint32_t RecordingPlatform::get_tick_count() {
    const uint32_t now = inner_.get_tick_count();
    recorder_.clock(Tag::TickCount, now);
    return now;
}

bool RecordingPlatform::Wave::open_device() {
    const bool yes = inner_.open_device();
    recorder_.answer(Question::WaveOpen, yes);
    return yes;
}

bool RecordingPlatform::Wave::done(int slot) {
    const bool yes = inner_.done(slot);
    recorder_.done(yes);
    return yes;
}

bool RecordingPlatform::RecordedFiles::read_settings(const char* name, size_t max,
                                                     std::vector<uint8_t>* bytes) {
    const bool found = inner_.read_settings(name, max, bytes);
    recorder_.settings(found, *bytes);
    return found;
}

bool RecordingPlatform::RecordedFiles::write_settings(const char* name, std::vector<uint8_t> bytes,
                                                      const platform::SettingsMerge& merge) {
    // Without a hook the game's merge goes on unwrapped.
    if (!hook) {
        return inner_.write_settings(name, std::move(bytes), merge);
    }
    // The lambda holds merge by reference, so it may be called just while this call lasts. The
    // hook comes second because it has to see the bytes as the merge left them.
    return inner_.write_settings(
        name, std::move(bytes),
        [this, &merge](const std::vector<uint8_t>& on_disk, std::vector<uint8_t>* b) {
            if (merge) {
                merge(on_disk, b);
            }
            hook(on_disk, b);
        });
}

// ---------------------------------------------------------------- keeping the races

RaceKeeper::RaceKeeper(Game& g, Recorder& recorder, RecordingPlatform& plat, platform::Files& files,
                       size_t race_bytes)
    : game_(g), recorder_(recorder), plat_(plat), files_(files), race_bytes_(race_bytes) {
    for (const char* name : {BEST_LAP, LAST_RACE}) {
        files_.remove_killed_writes_beside(name);
    }
    // Both callbacks hold this, so the keeper must stay where it is and outlive the calls plat
    // makes to them.
    plat_.on_between_messages([this] { between_ticks(); });
    plat_.on_settings_write(
        [this](const std::vector<uint8_t>& on_disk, std::vector<uint8_t>* bytes) {
            settings_write(on_disk, bytes);
        });
}

// Notes what changed since the last frame and leaves the work to between_ticks(), when the tick's
// frames are done.
void RaceKeeper::frame(const Game& g, int32_t mode_ran, int32_t s_mode_ran) {
    const WorkRecords* r = g.records.get();
    if (r == nullptr) {
        return;
    }
    const int32_t best = r->m_timer.lap_best;
    // last_best_ is -1 until a first value has been seen, so the best lap the run begins with
    // counts neither as forgotten nor as new.
    if (last_best_ != -1 && best == NO_BEST_LAP && last_best_ != NO_BEST_LAP) {
        // E with Space forgot the best lap: its recording goes, and any lap of the race
        // under way is now the best.
        forget_ = true;
        forgot_ = true;
    } else if (race_.first_tick >= 0 && last_best_ != -1 && best < last_best_) {
        new_best_ = true;
        race_.best_lap = best;
    }
    last_best_ = best;
    // Looks for the step from zero to non-zero, so a lap is noted once and not again while cont_f
    // stays set.
    if (race_.first_tick >= 0 && last_cont_f_ == 0 && r->m_timer.cont_f != 0) {
        race_.lap_started = true;
    }
    last_cont_f_ = r->m_timer.cont_f;
    // A race's preparation starts from a fresh Race, so no snapshot, flag or best lap of an
    // earlier race carries over.
    if (mode_ran == MODE_RACE && s_mode_ran == SMODE_INIT) {
        race_ = Race();
        race_.first_tick = recorder_.tick();
    } else if (race_.first_tick >= 0 && g.main_loop == 1) {
        // Overwritten by later frames of the same tick, so between ticks it tells what the last of
        // them ran.
        race_.last_frame_raced = mode_ran == MODE_RACE && s_mode_ran == SMODE_RUN;
    }
    if (race_.first_tick >= 0 && g.mode != MODE_RACE) {
        race_.left = true;
    }
}

// The order of the steps matters: forget, snapshot, save the best lap, keep a race that was left,
// then drop. Saving and keeping both need the events that the final drop throws away.
void RaceKeeper::between_ticks() {
    const Game& g = game_;
    if (g.records == nullptr || !g.created || g.destroyed) {
        return;
    }
    // Taken again before each message until the first tick, so the state that stays is the one
    // right before it.
    if (recorder_.ticks() == 0) {
        // The start-up's state, which the snapshots are stored against.
        booted_ = take_state(g);
        return;
    }
    // Done before a new best lap is saved, so the removal can't take away a recording written in
    // this same pass.
    if (forget_) {
        forget_ = false;
        files_.remove_beside_settings(BEST_LAP);
        pending_lap_ = 0;
    }
    // A race gets its first snapshot after a tick that ended in a raced frame. Later ones need
    // both a lap start and too many events: at a limit of 262144 bytes, a race with 262145 goes on
    // growing until a lap starts.
    if (race_.first_tick >= 0 && race_.last_frame_raced &&
        (race_.snapshot.empty() || (race_.lap_started && recorder_.events_kept() > race_bytes_))) {
        // At the race's start, or at the start of a lap when the race has grown too long:
        // the recording holds no best lap from before.
        take_snapshot();
        race_.best_lap = 0;
    }
    // Cleared whether or not a snapshot was taken, so a lap start counts for its own tick alone.
    race_.lap_started = false;
    if (new_best_) {
        new_best_ = false;
        save_best_lap();
    }
    // The fresh Race has first_tick at -1, so the drop below runs in this same pass.
    if (race_.left) {
        keep_race();
        race_ = Race();
    }
    // Outside a race the stream is cut back between ticks, so it does not grow however long the
    // run lasts.
    if (race_.first_tick < 0) {
        recorder_.drop_since_startup();
    }
}

// Gathers what the dropped events would have told: the tick, the running hash, the held keys and
// the last clock reading. The clock reading is needed because the next clock event holds just a
// difference from it, and the keys because later events hold just toggles.
void RaceKeeper::take_snapshot() {
    if (!startup_hashed_) {
        startup_hash_ = startup_hash(game_);
        startup_hashed_ = true;
    }
    Snapshot s;
    s.tick = recorder_.tick();
    s.state_hash = recorder_.state_hash();
    s.last_clock = recorder_.last_clock();
    std::copy(plat_.held(), plat_.held() + 256, s.held.begin());
    if (game_.trace != nullptr) {
        s.trace = *game_.trace;
    }
    s.startup_hash = startup_hash_;
    s.course_steps = course_steps(game_);
    s.state = take_state(game_);
    race_.snapshot = encode_snapshot(s, booted_);
    // The race plays from here: what came before it is needed no more.
    recorder_.drop_since_startup();
}

// Reads the data files when a race is first kept, and once in a run. The hash goes into the
// recorder's header, so this has to come before kept_file() copies it.
void RaceKeeper::hash_data_files() {
    if (!data_hashed_) {
        recorder_.data_hash(data_files_hash(files_));
        data_hashed_ = true;
    }
}

std::vector<uint8_t> RaceKeeper::kept_race_bytes() {
    if (race_.snapshot.empty()) {
        return {};
    }
    hash_data_files();
    return encode_replay(
        recorder_.kept_file(race_.first_tick, recorder_.tick(), race_.snapshot, race_.best_lap));
}

void RaceKeeper::save_best_lap() {
    std::vector<uint8_t> bytes = kept_race_bytes();
    if (bytes.empty()) {
        return;
    }
    // Both pending values have to be in place before the save below, as settings_write() takes
    // them up during that write and then clears them.
    pending_lap_ = race_.best_lap;
    pending_recording_ = std::move(bytes);
    // The settings as the close saves them; their write writes the recording first.
    save_settings_at_once(game_);
}

void RaceKeeper::keep_race() {
    const std::vector<uint8_t> bytes = kept_race_bytes();
    if (bytes.empty()) {
        return;  // left before its first race frame: nothing of it to play
    }
    if (!files_.write_beside_settings(LAST_RACE, bytes)) {
        platform::log_line(std::string(LAST_RACE) +
                           ": cannot be written; the last race is not kept");
    }
}

// A recording that is missing, can't be decoded or holds no positive lap counts as 0, no kept lap.
int32_t RaceKeeper::kept_best_lap() {
    std::vector<uint8_t> bytes;
    ReplayFile file;
    std::string why;
    if (!files_.read_beside_settings(BEST_LAP, MAX_FILE_BYTES, &bytes) ||
        !decode_replay(bytes.data(), bytes.size(), &file, &why)) {
        return 0;
    }
    return file.header.best_lap > 0 ? file.header.best_lap : 0;
}

void RaceKeeper::settings_write(const std::vector<uint8_t>& on_disk, std::vector<uint8_t>* bytes) {
    // The best lap is the four bytes at offset 8, so bytes too short to be a whole settings file
    // are left as they are.
    if (bytes->size() < static_cast<size_t>(CONFIG_BYTES)) {
        return;
    }
    const int32_t ours = read_le32(bytes->data() + 8);
    // A recording of a faster lap than the settings hold is the best lap of a game that
    // ended between the two writes: the settings take its lap back.
    const int32_t kept = forgot_ ? 0 : kept_best_lap();
    // With a kept lap of 4100 and 4200 in our bytes, 4100 is written in and the recording on disk
    // stays. A pending lap is given up, as it would replace a faster one.
    if (kept > 0 && kept < ours) {
        write_le32(bytes->data() + 8, static_cast<uint32_t>(kept));
        pending_lap_ = 0;
        pending_recording_.clear();
        return;
    }
    // The file on disk may hold another lap by now, and 0 stands for none. A pending 4100 wins
    // over 4150 or 0 but not over 4050; after a forget neither the file nor the kept recording is
    // weighed.
    const int32_t theirs = real_best_lap(on_disk);
    const bool better =
        forgot_ || ((theirs == 0 || pending_lap_ < theirs) && (kept == 0 || pending_lap_ < kept));
    // Our bytes must still hold the pending lap after the game's merge. If they hold 4050 while
    // 4100 is pending, the recording would belong to a lap the settings don't have.
    if (pending_lap_ > 0 && ours == pending_lap_ && better) {
        write_best_lap_recording();
    }
    // Cleared whether or not the recording was written, so a later write of the settings does not
    // try the same lap again.
    pending_lap_ = 0;
    pending_recording_.clear();
}

void RaceKeeper::write_best_lap_recording() {
    if (files_.write_beside_settings(BEST_LAP, pending_recording_)) {
        return;
    }
    // The recording of another lap must not stay beside this one.
    const bool removed = files_.remove_beside_settings(BEST_LAP);
    std::vector<uint8_t> none;
    // A failed removal may just mean there was no file, so a read decides; what can't be read
    // counts as gone.
    const bool gone = removed || !files_.read_beside_settings(BEST_LAP, MAX_FILE_BYTES, &none);
    platform::log_line(std::string(BEST_LAP) +
                       (gone ? ": cannot be written; the best lap is kept without its recording"
                             : ": cannot be written or removed; the best lap is kept without "
                               "its recording"));
}

// Resetting race_ makes a second call do nothing.
void RaceKeeper::finish() {
    if (race_.first_tick >= 0) {
        keep_race();
        race_ = Race();
    }
}

// Leaves race_ as it is, so the race is still recorded, and a later keep writes a longer recording
// under the same name.
void RaceKeeper::keep_so_far() {
    if (race_.first_tick >= 0) {
        keep_race();
    }
}

int play_keeping_races(platform::Platform& backend, const FrameHook& then) {
    Recorder recorder;
    RecordingPlatform plat(backend, recorder);
    TraceLog log;
    Game g;
    RaceKeeper keeper(g, recorder, plat, backend.files());
    g.trace = &log;
    g.on_frame = [&](const Game& game, int32_t mode, int32_t s_mode) {
        recorder.frame(game, mode, s_mode, log);
        keeper.frame(game, mode, s_mode);
        if (then) {
            then(game, mode, s_mode, log);
        }
        // Emptied after the recorder and then have read it, so the next frame's hash takes in just
        // its own events.
        log = TraceLog();
    };
    // Where the game may end without its close, the settings and the race so far are saved
    // as the close saves them.
    backend.on_sudden_end([&] {
        save_settings_at_once(g);
        keeper.keep_so_far();
    });
    const int result = WinMain(g, plat);
    // The callback holds references to g and keeper, so it is taken away before they go out of
    // scope.
    backend.on_sudden_end(nullptr);
    keeper.finish();
    return result;
}

int play_keeping_races(platform::Platform& backend, const std::function<void(const Game&)>& then) {
    // An empty function wrapped in a lambda would make a hook that tests as set and throws when
    // called, so an empty one is passed on as an empty FrameHook.
    if (!then) {
        return play_keeping_races(backend, FrameHook());
    }
    return play_keeping_races(
        backend, FrameHook([&then](const Game& g, int32_t, int32_t, const TraceLog&) { then(g); }));
}

}  // namespace replay
