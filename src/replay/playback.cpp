/*
 * Feeds a game the recorded answers in the order it asks for them, and stops trusting the
 * recording at the first mismatch. Messages, clock readings, held keys and yes-or-no answers come
 * from one event stream with a single read position, so the game must make the same calls in the
 * same order as when it was recorded; the wave device's done answers lie in a bit array of their
 * own. get_message drives the run and counts the ticks, while frame chains the state hash and
 * compares it at checkpoints. Playback ends as diverged, stopped or finished, and from then on the
 * game gets fallback answers, its own posted messages, one Close and then Quit.
 */
#include "replay/playback.h"

#include <cstdio>

#include "platform/log.h"
#include "replay/replay_state.h"
#include "replay/snapshot.h"
#include "shell/game.h"
#include "watch/watch.h"

namespace replay {

namespace {

// Ticks run ahead of the race between two turns of the output: about a third of a second of
// work on a desktop machine, more in a browser.
constexpr int64_t FAST_TICKS_A_TURN = 250;

// Words for the log line of a divergence. Tag 0 stands for the end of the events, and a value
// outside the enum falls through the switch to the last return.
const char* tag_name(uint8_t tag) {
    switch (static_cast<Tag>(tag)) {
        case Tag::Timer:
            return "a tick";
        case Tag::Message:
            return "a message";
        case Tag::Clock:
            return "a clock reading";
        case Tag::TickCount:
            return "a tick-count reading";
        case Tag::Held:
            return "a change of the held keys";
        case Tag::Box:
            return "a message box's answer";
        case Tag::Answer:
            return "an answer";
        case Tag::WindowRect:
            return "the window's rectangle";
        case Tag::Check:
            return "a state check";
    }
    return tag == 0 ? "its end" : "an unknown event";
}

}  // namespace

// The file is held by reference and the event reader points into it, so it must outlive this
// object, as must data and, when given, output.
PlaybackPlatform::PlaybackPlatform(const ReplayFile& file, platform::Files& data,
                                   platform::Platform* output, PlaybackOptions options)
    : file_(file),
      output_(output),
      options_(options),
      events_(&file.events),
      wave_(*this),
      files_(file, data),
      hash_(HASH_START) {}

// Logs the first divergence only, since later mismatches would merely follow from it. The tick
// shown is -1 when the first tick has not yet been delivered.
void PlaybackPlatform::leave(const std::string& why) {
    if (!diverged_) {
        platform::log_printf("replay: diverges at tick %lld: %s", static_cast<long long>(tick()),
                             why.c_str());
    }
    diverged_ = true;
    end_of_recording();
}

void PlaybackPlatform::end_of_recording() {
    // From here on the game runs on its own to its shut-down: it is closed, and the messages
    // it posts itself come back to it.
    events_.skip_to_end();
    posted_.clear();
}

// Ticks are numbered from 0: a recording of 600 ticks has 599 as its last.
std::string PlaybackPlatform::last_tick_text() const {
    return std::to_string(file_.header.ticks - 1);
}

// On a match, takes the tag byte and leaves the read position at the event's own data, which the
// caller must read in full. Once playback has ended it returns false without logging, and the
// caller goes on with its fallback value.
bool PlaybackPlatform::expect(Tag tag, const char* call) {
    if (diverged_ || stopped_ || finished_) {
        return false;
    }
    if (events_.at_end()) {
        // Within a tick, or between ticks where the game asks more than the messages.
        leave("its events end before its last tick, " + last_tick_text());
        return false;
    }
    if (events_.peek() != static_cast<uint8_t>(tag)) {
        leave(std::string("the game asks for ") + call + ", the recording holds " +
              tag_name(events_.peek()));
        return false;
    }
    events_.byte();
    return true;
}

// Callers read all fields of an event first and ask here once; when this returns true, the values
// read are not to be used.
bool PlaybackPlatform::read_failed(const char* what) {
    if (!events_.failed()) {
        return false;
    }
    leave(std::string(what) + " runs past the end of its events");
    return true;
}

// Ends playback as finished only if three things hold, checked in this order: as many ticks were
// delivered as the header says, every recorded wave answer was used, and the hash equals the
// recorded final one. With 600 ticks in the header and 599 delivered, it diverges before the hash
// is looked at.
void PlaybackPlatform::end_reached() {
    if (ticks_ < file_.header.ticks) {
        leave("its events end before its last tick, " + last_tick_text());
    } else if (done_read_ != file_.done_bits) {
        leave("its wave device's answers go on after its events");
    } else if (hash_ != file_.header.final_hash) {
        char why[128];
        std::snprintf(why, sizeof why,
                      "the state hash after its last tick is %016llx, the "
                      "recording's %016llx",
                      static_cast<unsigned long long>(hash_),
                      static_cast<unsigned long long>(file_.header.final_hash));
        leave(why);
    } else {
        finished_ = true;
        end_of_recording();
    }
}

// The event's data is two bytes, the question's number and 0 or 1. False means either a recorded
// no or a failed read, so the game then takes the request as refused.
bool PlaybackPlatform::answer(Question q, const char* call) {
    if (!expect(Tag::Answer, call)) {
        return false;
    }
    const uint8_t question = events_.byte();
    const uint8_t yes = events_.byte();
    if (read_failed("an answer")) {
        return false;
    }
    if (question != static_cast<uint8_t>(q) || yes > 1) {
        leave(std::string("the recording answers another question than ") + call);
        return false;
    }
    return yes == 1;
}

// Both clocks share one running value, and each event holds the signed step from the reading
// before it, whichever clock that was. The unsigned sum wraps like the counters themselves:
// 4294967280 and a step of 32 give 16, and a step of -5 goes back by 5. Without a usable event the
// last value is returned again, so time stands still.
uint32_t PlaybackPlatform::clock(Tag tag) {
    if (expect(tag, tag == Tag::Clock ? "the clock" : "the tick count")) {
        const int64_t difference = events_.zigzag();
        if (!read_failed("a clock reading")) {
            last_clock_ += static_cast<uint32_t>(difference);
        }
    }
    return last_clock_;
}

// Brings the held keys up to date before the next message is handed out. An event lists the keys
// that changed, not those that are down, so each listed key is flipped; a key listed twice would
// end as it began.
void PlaybackPlatform::apply_held() {
    while (!diverged_ && events_.peek() == static_cast<uint8_t>(Tag::Held)) {
        events_.byte();
        const uint64_t n = events_.varint();
        if (read_failed("a change of the held keys")) {
            return;
        }
        // Each key takes one byte, so a count above the bytes left is rejected before the loop
        // runs on it.
        if (n > events_.left()) {
            leave("a change of the held keys of " + std::to_string(n) +
                  " keys runs past the end of its events");
            return;
        }
        for (uint64_t i = 0; i < n; ++i) {
            // A byte cannot index past the 256 entries of held_.
            const uint8_t vk = events_.byte();
            held_[vk] = !held_[vk];
        }
    }
}

// Takes messages from output until its timer ticks and drops the rest, other keys included. It has
// no time-out, so it is called only when output's timer has started.
bool PlaybackPlatform::wait_for_tick() {
    for (;;) {
        const platform::Message m = output_->get_message();
        switch (m.msg) {
            case platform::Msg::Timer:
                return true;
            case platform::Msg::KeyDown:
                if (m.wparam != platform::vk::ESCAPE) {
                    break;
                }
                [[fallthrough]];
            case platform::Msg::Close:
            case platform::Msg::Quit:
                stopped_ = true;
                end_of_recording();
                return false;
            default:
                break;
        }
    }
}

// Hands out the next recorded message after applying the key changes before it. Each failure below
// sets one of the three end flags before calling get_message again, so that second call returns
// from the first branch and the recursion goes no deeper.
platform::Message PlaybackPlatform::get_message() {
    if (diverged_ || stopped_ || finished_) {
        if (!posted_.empty()) {
            const platform::Message m = posted_.front();
            posted_.pop_front();
            return m;
        }
        // Close is sent once, when the game's own messages have run out; if the game asks again
        // with nothing posted, it gets Quit.
        if (!close_sent_) {
            close_sent_ = true;
            return {platform::Msg::Close, 0};
        }
        return {platform::Msg::Quit, 0};
    }
    // The start-up's events play as usual until the read position is exactly at startup_bytes.
    // With 400 bytes, position 380 plays on, 400 restores the snapshot, and 405 means that the
    // handling of one message read across the boundary.
    if (!file_.snapshot.empty() && !restored_) {
        if (events_.position() > file_.startup_bytes) {
            leave("its start-up does not end between two messages");
            return get_message();
        }
        if (events_.position() == file_.startup_bytes) {
            restore_snapshot();
            if (diverged_) {
                return get_message();
            }
        }
    }
    apply_held();
    if (diverged_) {
        return get_message();
    }
    if (events_.at_end()) {
        end_reached();
        return get_message();
    }
    if (events_.peek() == static_cast<uint8_t>(Tag::Timer)) {
        // Before the race the ticks run as fast as they can, but every so many the output
        // has its turn for one of its own: its window (a browser page) answers meanwhile,
        // and Escape stops there.
        const bool paced = options_.real_time && output_ != nullptr && output_timer_;
        // ticks_ is not yet raised here, so it is the number of the tick about to be delivered.
        const bool racing = ticks_ >= file_.header.race_first_tick;
        const bool turn = racing || (ticks_ > 0 && ticks_ % FAST_TICKS_A_TURN == 0);
        if (paced && turn && !wait_for_tick()) {
            return get_message();
        }
        if (ticks_ >= file_.header.ticks) {
            leave("its events go on after its last tick, " + last_tick_text());
            return get_message();
        }
        events_.byte();
        // Raised before the message is returned, so tick() names this tick while the game handles
        // it.
        ++ticks_;
        return {platform::Msg::Timer, 1};
    }
    if (!expect(Tag::Message, "a message")) {
        return get_message();
    }
    const uint8_t msg = events_.byte();
    const uint64_t wparam = events_.varint();
    if (read_failed("a message")) {
        return get_message();
    }
    // Checked before the casts below: an unknown number would make a message that does not exist,
    // and a larger wparam would lose its upper bits.
    if (msg > static_cast<uint8_t>(platform::Msg::Quit) || wparam > UINT32_MAX) {
        leave("a message the recording cannot hold");
        return get_message();
    }
    // A recorded Quit is returned whatever the checks find, without the Close that the other
    // endings send first.
    if (msg == static_cast<uint8_t>(platform::Msg::Quit)) {
        // The game ends here: nothing may follow, and its state is the recording's last.
        if (wparam != 0) {
            leave("its Quit message carries exit code " + std::to_string(wparam) +
                  ", which the game never posts");
        } else if (!events_.at_end()) {
            leave("its events go on after the game has ended");
        } else {
            end_reached();
        }
        return {platform::Msg::Quit, 0};
    }
    return {static_cast<platform::Msg>(msg), static_cast<uint32_t>(wparam)};
}

// Puts the kept state into a game that has just gone through its start-up. Everything that can be
// checked beforehand is checked before put_state changes the game, and any failure ends in a
// divergence. The read position does not move: the events that follow the start-up go on from the
// snapshot.
void PlaybackPlatform::restore_snapshot() {
    // Set before the checks, so the restore is tried once, whether it succeeds or not.
    restored_ = true;
    if (game_ == nullptr || game_->records == nullptr || !game_->created) {
        leave("its snapshot has no game to go into");
        return;
    }
    Game& g = *game_;
    Snapshot s;
    std::string why;
    if (!decode_snapshot(file_.snapshot, take_state(g), &s, &why)) {
        leave(why);
        return;
    }
    if (s.tick >= file_.header.ticks) {
        leave("its snapshot is taken after its last tick, " + last_tick_text());
        return;
    }
    if (s.startup_hash != startup_hash(g)) {
        leave("the start-up did not build what its snapshot was taken on");
        return;
    }
    if (!put_state(g, s.state, &why)) {
        leave(why);
        return;
    }
    // Reading the state back shows whether the game really holds what was put into it.
    if (take_state(g) != s.state) {
        leave("the game does not take its snapshot's state");
        return;
    }
    if (g.trace != nullptr) {
        *g.trace = s.trace;
    }
    // The snapshot's tick has already been played: one taken at tick 120 makes ticks_ 121, and
    // tick() gives 120 again.
    ticks_ = s.tick + 1;
    // The hash and the clock are running values, so they must go on from the recorded ones;
    // otherwise the next check would fail and the next clock step would start from the wrong
    // reading.
    hash_ = s.state_hash;
    last_clock_ = s.last_clock;
    std::copy(s.held.begin(), s.held.end(), held_);
    show_restored_row();
}

// Calls output directly, since this object's own enter_fullscreen would take an answer from the
// events that the game has not asked for.
void PlaybackPlatform::show_restored_row() {
    if (output_ == nullptr) {
        return;
    }
    const Game& g = *game_;
    const DISPMODEWORK& row = disp_mode[g.d_mode];
    if (g.f_old_full != 0) {
        output_->enter_fullscreen(row.win_wide, row.win_hight, row.bpp, g.d_mode);
    } else {
        output_->leave_fullscreen();
        output_->place_window(g.winrect.left, g.winrect.top, row.win_wide, row.win_hight);
    }
    output_->show_cursor(g.f_Cursor != 0);
}

void PlaybackPlatform::post_message(platform::Message m) {
    // While the recording plays, what the game posts to itself is in it already.
    if (diverged_ || stopped_ || finished_) {
        posted_.push_back(m);
    }
}

// Must run once for every frame, as each hash is built on the one before; a frame left out or
// counted twice would change all later ones.
void PlaybackPlatform::frame(const Game& g, int32_t mode_ran, int32_t s_mode_ran,
                             const TraceLog& log) {
    hash_ = replay::hash_frame(hash_, g, mode_ran, s_mode_ran, log);
    // expect stands last because it takes an event and diverges when the tag is another, so it may
    // be reached only on frames for which a check was recorded.
    if (g.main_loop != 1 || ticks_ % CHECK_EVERY_TICKS != 0 ||
        !expect(Tag::Check, "a state check")) {
        return;
    }
    const uint64_t at = events_.varint();
    const uint64_t recorded = events_.u64();
    if (read_failed("a state check")) {
        return;
    }
    // The event carries the number of its tick, which is one less than the ticks_ tested above:
    // when ticks_ is 1000, the check must say 999.
    if (static_cast<int64_t>(at) != tick()) {
        leave("the recording's state check is for another tick");
    } else if (recorded != hash_) {
        char why[96];
        std::snprintf(why, sizeof why, "the state hash is %016llx, the recording's %016llx",
                      static_cast<unsigned long long>(hash_),
                      static_cast<unsigned long long>(recorded));
        leave(why);
    } else {
        ++checkpoints_;
    }
}

// The recorded answer alone decides what the game is told; whether output made its window is not
// passed on.
bool PlaybackPlatform::create_window(const char* caption, int32_t client_w, int32_t client_h) {
    const bool made = answer(Question::CreateWindow, "a window");
    if (made && output_ != nullptr) {
        output_->create_window(caption, client_w, client_h);
    }
    return made;
}

void PlaybackPlatform::set_icon(int32_t w, int32_t h, const uint8_t* rgba) {
    if (output_ != nullptr) {
        output_->set_icon(w, h, rgba);
    }
}

// Gives an all-zero rectangle when the event is missing or cut short, never one that is partly
// filled.
platform::WindowRect PlaybackPlatform::window_rect() {
    platform::WindowRect r = {};
    if (expect(Tag::WindowRect, "the window's rectangle")) {
        r.left = static_cast<int32_t>(events_.zigzag());
        r.top = static_cast<int32_t>(events_.zigzag());
        r.right = static_cast<int32_t>(events_.zigzag());
        r.bottom = static_cast<int32_t>(events_.zigzag());
        if (read_failed("the window's rectangle")) {
            return {};
        }
    }
    return r;
}

// Calls that return nothing to the game have no event to read; this one, like the other plain
// output calls, goes straight through.
void PlaybackPlatform::place_window(int32_t left, int32_t top, int32_t client_w, int32_t client_h) {
    if (output_ != nullptr) {
        output_->place_window(left, top, client_w, client_h);
    }
}

void PlaybackPlatform::present(const platform::Picture& picture) {
    if (output_ != nullptr) {
        output_->present(picture);
    }
}

void PlaybackPlatform::draw_text(int32_t x, int32_t y, const char* utf8) {
    if (output_ != nullptr) {
        output_->draw_text(x, y, utf8);
    }
}

void PlaybackPlatform::show_cursor(bool shown) {
    if (output_ != nullptr) {
        output_->show_cursor(shown);
    }
}

bool PlaybackPlatform::fullscreen_available() {
    return answer(Question::FullscreenAvailable, "whether a full screen can be had");
}

bool PlaybackPlatform::enter_fullscreen(int32_t w, int32_t h, int32_t bpp, int32_t row) {
    const bool entered = answer(Question::EnterFullscreen, "a full screen");
    // The picture shows whole either way: output that refuses stays a window.
    if (entered && output_ != nullptr) {
        output_->enter_fullscreen(w, h, bpp, row);
    }
    return entered;
}

void PlaybackPlatform::leave_fullscreen() {
    if (output_ != nullptr) {
        output_->leave_fullscreen();
    }
}

bool PlaybackPlatform::set_timer(uint32_t period_ms) {
    const bool started = answer(Question::SetTimer, "the timer");
    if (started && output_ != nullptr && options_.real_time) {
        // Stays false when output refuses the timer; get_message then runs unpaced instead of
        // waiting for ticks that will not come.
        output_timer_ = output_->set_timer(period_ms);
    }
    return started;
}

void PlaybackPlatform::kill_timer() {
    // The recording holds the ticks; output's tick only paces them.
}

// The box is logged, not shown on output. Without a usable recorded answer the game gets OK from a
// box with just that button, and Cancel from any other.
int PlaybackPlatform::message_box(const char* text_utf8, const char* english,
                                  const char* caption_utf8, platform::BoxIcon,
                                  platform::BoxButtons buttons, bool) {
    platform::log_box(text_utf8, english, caption_utf8);
    int answer = buttons == platform::BoxButtons::Ok ? platform::IDOK : platform::IDCANCEL;
    if (expect(Tag::Box, "a message box's answer")) {
        const int64_t recorded = events_.zigzag();
        if (!read_failed("a message box's answer")) {
            answer = static_cast<int>(recorded);
        }
    }
    return answer;
}

void PlaybackPlatform::about_box(const char*, const char*, const platform::AboutPicture&) {
    // The recording holds what came after the box; playback does not wait for it.
}

bool PlaybackPlatform::Wave::open_device() {
    const bool opened = p_.answer(Question::WaveOpen, "the wave device");
    if (opened && p_.output_ != nullptr) {
        // Kept apart from the recorded answer: the game may be told that the device is open while
        // output has none, and write and reset then do nothing.
        output_open_ = p_.output_->wave().open_device();
    }
    return opened;
}

void PlaybackPlatform::Wave::write(int slot, const uint8_t* samples) {
    if (output_open_) {
        p_.output_->wave().write(slot, samples);
    }
}

// Answers come in the order of the questions, one bit each, whichever slot is asked about. After
// playback has ended every slot counts as done.
bool PlaybackPlatform::Wave::done(int /*slot*/) {
    if (p_.diverged_ || p_.stopped_ || p_.finished_) {
        return true;
    }
    if (p_.done_read_ >= p_.file_.done_bits) {
        p_.leave(p_.events_.at_end()
                     ? "its events end before its last tick, " + p_.last_tick_text()
                     : std::string("the game asks the wave device more often than the "
                                   "recording holds"));
        return true;
    }
    const uint64_t i = p_.done_read_++;
    // Lowest bit first: with i = 10, this is bit 2 of byte 1.
    return (p_.file_.done[i / 8] >> (i % 8) & 1) != 0;
}

void PlaybackPlatform::Wave::reset() {
    if (output_open_) {
        p_.output_->wave().reset();
    }
}

void PlaybackPlatform::Wave::close_device() {
    if (output_open_) {
        p_.output_->wave().close_device();
        output_open_ = false;
    }
}

// The name is ignored, as the recording holds one settings file. At most max bytes are copied, and
// without recorded settings the vector is left as it was.
bool PlaybackPlatform::RecordedFiles::read_settings(const char*, size_t max,
                                                    std::vector<uint8_t>* bytes) {
    if (!file_.header.has_settings) {
        return false;
    }
    const std::vector<uint8_t>& s = file_.header.settings;
    bytes->assign(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(max, s.size())));
    return true;
}

// The hook keeps references to plat and log, and the game keeps a pointer to log, so both must
// live as long as the game can still run frames.
void follow_playback(Game& g, PlaybackPlatform& plat, TraceLog& log,
                     std::function<void(const Game&, int32_t, int32_t)> then) {
    plat.attach(g);
    g.trace = &log;
    g.on_frame = [&plat, &log, then = std::move(then)](const Game& game, int32_t mode,
                                                       int32_t s_mode) {
        plat.frame(game, mode, s_mode, log);
        if (then) {
            then(game, mode, s_mode);
        }
        // Emptied last, after the hash and then have seen it, so that each frame's log holds that
        // frame's entries alone.
        log = TraceLog();
    };
}

}  // namespace replay
