/*
 * Runs the platform without a display or a real clock; the game's calls to get_message are what
 * move virtual time on. When no message is posted, no key event waits and no Timer is owed,
 * get_message calls begin_tick, which advances elapsed_ms_, turns the tick's key lines into key
 * events and marks the timer due. The wave device reads the same elapsed_ms_ through a pointer, so
 * its blocks end only as ticks pass. message_box answers at once from the options, while about_box
 * lets ticks go by.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>

#include "platform/disk/system_disk.h"
#include "platform/key_action.h"
#include "platform/log.h"

namespace platform {

// ---------------------------------------------------------------- the virtual wave device

int64_t VirtualWaveOut::now_samples() const {
    // From the absolute clock, so that the device never drifts from virtual time.
    return static_cast<int64_t>(*elapsed_ms_) * WAVE_RATE / 1000;
}

bool VirtualWaveOut::open_device() {
    open_ = !no_device_;
    return open_;
}

void VirtualWaveOut::write(int slot, const uint8_t* samples) {
    if (slot < 0 || slot > 1) {
        return;
    }
    // There is no length argument: samples must point at BLOCK_BYTES readable bytes. They are
    // copied, so the caller may refill its buffer at once.
    written_.insert(written_.end(), samples, samples + BLOCK_BYTES);
    // An idle device starts the block at once; otherwise it follows the queued ones.
    queue_end_ = std::max(queue_end_, now_samples()) + BLOCK_BYTES;
    // With blocks of 2,048 samples and an idle device at sample 1,000, a block in slot 0 ends at
    // 3,048 and one written to slot 1 right after it at 5,096.
    slot_end_[slot] = queue_end_;
    slot_queued_[slot] = true;
}

bool VirtualWaveOut::done(int slot) {
    if (slot < 0 || slot > 1) {
        return true;
    }
    // slot_queued_ stays set after a block has played; the clock alone decides then. A slot never
    // written, or dropped by reset, is done.
    return !slot_queued_[slot] || now_samples() >= slot_end_[slot];
}

void VirtualWaveOut::reset() {
    // Both slots count as done from here and the next block starts at the present sample. written_
    // keeps the dropped blocks too.
    slot_queued_[0] = slot_queued_[1] = false;
    queue_end_ = now_samples();
}

void VirtualWaveOut::close_device() {
    open_ = false;
}

// ---------------------------------------------------------------- the platform

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : options_(std::move(options)), wave_(&elapsed_ms_, options_.no_audio_device) {}

bool HeadlessPlatform::create_window(const char* caption, int32_t client_w, int32_t client_h) {
    has_window_ = true;
    caption_ = caption;
    rect_ = {0, 0, client_w, client_h};
    return true;
}

void HeadlessPlatform::set_icon(int32_t w, int32_t h, const uint8_t* rgba) {
    icon_w_ = w > 0 && h > 0 && rgba != nullptr ? w : 0;
}

WindowRect HeadlessPlatform::window_rect() {
    if (full_) {
        return {0, 0, full_w_, full_h_};  // the window covers the screen
    }
    return rect_;
}

void HeadlessPlatform::place_window(int32_t left, int32_t top, int32_t client_w, int32_t client_h) {
    rect_ = window_rect_at(left, top, client_w, client_h);
}

void HeadlessPlatform::resize_screen(int32_t w, int32_t h) {
    // A negative size would turn into a huge size_t in the assign below. The pixels are blackened
    // only when the size changes.
    w = std::max(w, 0);
    h = std::max(h, 0);
    if (screen_.width != w || screen_.height != h) {
        screen_.width = w;
        screen_.height = h;
        screen_.pixels.assign(static_cast<size_t>(w) * h, ARGB_BLACK);
    }
}

void HeadlessPlatform::present(const Picture& picture) {
    // Kept before the convert_pictures check, so that F12 has a picture to save even when nothing
    // is converted.
    last_picture_ = picture;
    screen_.presents += 1;
    screen_.text.clear();
    if (!options_.convert_pictures) {
        return;
    }
    if (full_) {
        resize_screen(full_w_, full_h_);
    } else {
        resize_screen(rect_.right - rect_.left, rect_.bottom - rect_.top);
    }
    update_lut(&lut_, picture.palette);
    convert_picture(picture, lut_.argb, screen_.image());
}

void HeadlessPlatform::draw_text(int32_t x, int32_t y, const char* utf8) {
    // The text is recorded even when pictures are not converted; the image is then 0 by 0 and the
    // drawing is clipped away.
    screen_.text = utf8;
    screen_.text_x = x;
    screen_.text_y = y;
    draw_text_argb(screen_.image(), x, y, utf8, TEXT_SCALE, ARGB_WHITE, ARGB_BLACK);
}

bool HeadlessPlatform::enter_fullscreen(int32_t w, int32_t h, int32_t /*bpp*/, int32_t row) {
    if (options_.no_fullscreen || options_.refuse_rows.contains(row)) {
        return false;
    }
    full_ = true;
    full_w_ = w;
    full_h_ = h;
    return true;
}

void HeadlessPlatform::leave_fullscreen() {
    full_ = false;
}

bool HeadlessPlatform::set_timer(uint32_t /*period_ms*/) {
    // With timer_fail at 2, the first two calls return false and the third starts the timer.
    if (timer_failures_ < options_.timer_fail) {
        ++timer_failures_;
        return false;
    }
    timer_on_ = true;
    return true;
}

void HeadlessPlatform::kill_timer() {
    timer_on_ = false;
    // A Timer already due is dropped as well, so a timer killed and set again within one tick
    // first fires in the next.
    timer_due_ = false;
}

void HeadlessPlatform::queue_key_line(const KeyLine& line) {
    if (line.press) {
        for (const uint8_t vk : line.keys) {
            key_events_.push_back({KeyEvent::Press, vk});
        }
        return;
    }
    // A held line is compared with scripted_held_ and only the differences are queued: with S and
    // UP held, a line naming UP and N gives a release of S and a hold of N.
    bool wanted[256] = {};
    for (const uint8_t vk : line.keys) {
        wanted[vk] = true;
    }
    // Releases are queued before holds, so that a line going from ALT to N delivers N with Alt
    // already up.
    for (int vk = 0; vk < 256; ++vk) {
        if (scripted_held_[vk] && !wanted[vk]) {
            scripted_held_[vk] = false;
            key_events_.push_back({KeyEvent::Release, static_cast<uint8_t>(vk)});
        }
    }
    for (const uint8_t vk : line.keys) {
        if (!scripted_held_[vk]) {
            scripted_held_[vk] = true;
            key_events_.push_back({KeyEvent::Hold, vk});
        }
    }
}

bool HeadlessPlatform::begin_tick() {
    // tick_ starts at -1, so tick_ + 1 is the number of the tick about to begin: with ticks at 3,
    // ticks 0, 1 and 2 run and the next call returns false.
    if (input_ended_ || (options_.ticks >= 0 && tick_ + 1 >= options_.ticks)) {
        return false;
    }
    std::vector<KeyLine> lines;
    // Asked before any state changes, so a refusal leaves the tick and the clock where they were;
    // input_ended_ keeps it from being asked again.
    if (options_.tick_input && !options_.tick_input(tick_ + 1, &lines)) {
        input_ended_ = true;
        return false;
    }
    if (options_.before_tick) {
        options_.before_tick(tick_ + 1);
    }
    ++tick_;
    elapsed_ms_ += options_.tick_ms;
    if (options_.tick_input) {
        for (const KeyLine& line : lines) {
            queue_key_line(line);
        }
    } else {
        const KeyTimeline& keys = options_.keys;
        // The lines must be in tick order: a line waits behind any earlier one in the timeline
        // that is not yet due.
        while (next_key_line_ < keys.size() && keys[next_key_line_].tick <= tick_) {
            queue_key_line(keys[next_key_line_++]);
        }
    }
    // Set even while the timer is off: if the game starts it while handling this tick's keys, the
    // Timer still comes in this tick.
    timer_due_ = true;
    return true;
}

Message HeadlessPlatform::get_message() {
    for (;;) {
        if (!posted_.empty()) {
            const Message m = posted_.front();
            posted_.pop_front();
            return m;
        }
        // The loop returns at the first event that gives a message and leaves the rest queued, so
        // key_held shows the state as of the key being delivered.
        while (!key_events_.empty()) {
            const KeyEvent e = key_events_.front();
            key_events_.pop_front();
            if (e.kind == KeyEvent::Release) {
                held_[e.vk] = false;
                continue;
            }
            if (e.kind == KeyEvent::Hold) {
                // Updated before key_action is asked, so that the key-down of Alt itself already
                // counts as Alt held.
                held_[e.vk] = true;
            }
            // A press line's key-down is an auto-repeat.
            const KeyAction action = key_action(e.vk, held_[vk::MENU], e.kind == KeyEvent::Press);
            if (action == KeyAction::Screenshot) {
                take_screenshot(last_picture_);
            }
            if (const std::optional<Message> m = key_message(action, e.vk)) {
                return *m;
            }
        }
        if (timer_due_) {
            timer_due_ = false;
            if (timer_on_) {
                return {Msg::Timer, 1};
            }
        }
        // Tested after the posted messages, so whatever the game posts while handling Close still
        // reaches it before Quit.
        if (ending_ == Ending::CloseSent) {
            return {Msg::Quit, 0};
        }
        if (!begin_tick()) {
            ending_ = Ending::CloseSent;
            return {Msg::Close, 0};
        }
    }
}

// The ticks of a modal box: the keys still change their held states, but no key-down
// and no Timer reaches the game.
void HeadlessPlatform::pass_modal_ticks(int32_t n) {
    // Events are dropped before each tick and once after the last, so even n = 0 discards the
    // waiting keys and Timer. If the input or the ticks run out, it returns early and get_message
    // sends the Close.
    for (int32_t i = 0;; ++i) {
        for (const KeyEvent& e : key_events_) {
            if (e.kind != KeyEvent::Press) {
                held_[e.vk] = e.kind == KeyEvent::Hold;
            }
        }
        key_events_.clear();
        timer_due_ = false;
        if (i >= n || !begin_tick()) {
            return;
        }
    }
}

int HeadlessPlatform::message_box(const char* text_utf8, const char* english,
                                  const char* caption_utf8, BoxIcon /*icon*/, BoxButtons buttons,
                                  bool owner_window) {
    log_box(text_utf8, english, caption_utf8);
    // The focus changes are only queued here; the game sees them from get_message after the box
    // has returned.
    if (owner_window) {
        posted_.push_back({Msg::KillFocus, 0});
        posted_.push_back({Msg::SetFocus, 0});
    }
    if (options_.answer != 0) {
        return options_.answer;
    }
    return buttons == BoxButtons::Ok ? IDOK : IDRETRY;
}

void HeadlessPlatform::about_box(const char* /*caption_utf8*/, const char* /*english*/,
                                 const AboutPicture& /*picture*/) {
    about_boxes_ += 1;
    pass_modal_ticks(options_.about_ticks);
    posted_.push_back({Msg::KillFocus, 0});
    posted_.push_back({Msg::SetFocus, 0});
}

}  // namespace platform
