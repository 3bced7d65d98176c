#include "platform/web/web_platform.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/key_action.h"
#include "platform/log.h"
#include "platform/pad_keys.h"
#include "platform/web/web_js.h"
#include "platform/web/web_keys.h"

namespace platform {

namespace {

// The longest sleep before the close flag and the page's events are looked at again.
constexpr double IDLE_WAIT_MS = 50;

bool close_requested = false;
WebPlatform* live = nullptr;  // the page's one backend, for its touch controls

bool take_close_request() {
    const bool requested = close_requested;
    close_requested = false;
    return requested;
}

}  // namespace

WebPlatform::WebPlatform() {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, this, EM_FALSE, &WebPlatform::on_key);
    emscripten_set_keyup_callback(window, this, EM_FALSE, &WebPlatform::on_key);
    emscripten_set_blur_callback(window, this, EM_FALSE, &WebPlatform::on_focus);
    emscripten_set_focus_callback(window, this, EM_FALSE, &WebPlatform::on_focus);
    emscripten_set_visibilitychange_callback(this, EM_FALSE, &WebPlatform::on_visibility);
    // A page opened out of sight pauses as soon as the game runs.
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS &&
        visibility.hidden != 0) {
        input_.push_back({Input::Hidden, 0, false});
    }
    live = this;
}

WebPlatform::~WebPlatform() {
    live = nullptr;
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_FALSE, nullptr);
    emscripten_set_keyup_callback(window, nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(window, nullptr, EM_FALSE, nullptr);
    emscripten_set_focus_callback(window, nullptr, EM_FALSE, nullptr);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
}

void WebPlatform::request_close() {
    close_requested = true;
}

// Runs while the game sleeps, as a key event's callback does: the key is only queued. While a
// box is open the page's controls are the box's.
void WebPlatform::touch_key(uint8_t code, bool down) {
    if (live == nullptr || live->modal_ || !web_game_key(code)) {
        return;
    }
    live->input_.push_back({down ? Input::KeyDown : Input::KeyUp, code, false, Touch});
}

bool WebPlatform::key_held(uint8_t code) {
    return held_[Keyboard][code] || held_[Touch][code] || held_[Pad][code];
}

// ---------------------------------------------------------------- the window

bool WebPlatform::create_window(const char* caption, int32_t client_w, int32_t client_h) {
    screen_.create(caption, client_w, client_h);
    return true;
}

void WebPlatform::set_icon(int32_t w, int32_t h, const uint8_t* rgba) {
    screen_.set_icon(w, h, rgba);
}

WindowRect WebPlatform::window_rect() {
    if (full_) {
        return {0, 0, full_w_, full_h_};  // the window covers the screen
    }
    return screen_.rect();
}

void WebPlatform::place_window(int32_t left, int32_t top, int32_t client_w, int32_t client_h) {
    screen_.place(left, top, client_w, client_h);
}

void WebPlatform::draw_text(int32_t x, int32_t y, const char* utf8) {
    screen_.draw_text(x, y, utf8);
}

void WebPlatform::show_cursor(bool shown) {
    hg_js_cursor(shown ? 1 : 0);
}

// ---------------------------------------------------------------- full screen

bool WebPlatform::fullscreen_available() {
    return hg_js_fullscreen_available() != 0;
}

bool WebPlatform::enter_fullscreen(int32_t w, int32_t h, int32_t /*bpp*/, int32_t /*row*/) {
    if (hg_js_enter_fullscreen(w, h) == 0) {
        return false;
    }
    full_ = true;
    full_w_ = w;
    full_h_ = h;
    return true;
}

void WebPlatform::leave_fullscreen() {
    hg_js_leave_fullscreen();
    full_ = false;
}

// ---------------------------------------------------------------- timer and messages

bool WebPlatform::set_timer(uint32_t period_ms) {
    tick_.start(emscripten_get_now(), period_ms);
    return true;
}

void WebPlatform::kill_timer() {
    tick_.stop();
}

uint32_t WebPlatform::time_get_time() {
    return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
}

void WebPlatform::clear_keys() {
    for (bool(&source)[256] : held_) {
        std::fill(std::begin(source), std::end(source), false);
    }
    pad_inputs_ = 0;  // a button still pressed counts again at the next poll
}

// A key goes down when the first input of the pads holds it and up when the last lets go.
void WebPlatform::poll_pads() {
    const auto now = static_cast<uint32_t>(hg_js_pad_inputs());
    for (uint8_t i = 0; i < PAD_INPUTS; ++i) {
        const uint8_t code = pad_key(i);
        if (pad_holds((1u << i) - 1, code)) {
            continue;  // an earlier input names the same key and has settled it
        }
        const bool is = pad_holds(now, code);
        if (pad_holds(pad_inputs_, code) != is) {
            input_.push_back({is ? Input::KeyDown : Input::KeyUp, code, false, Pad});
        }
    }
    pad_inputs_ = now;
}

// The game key a key event names. A key goes up as the key it went down as, found by its
// place: what it types can change in between (a modifier pressed meanwhile, as Option or
// AltGr on a layout whose letters are not where their places are named).
uint8_t WebPlatform::key_of(bool down, const EmscriptenKeyboardEvent& e) {
    const std::string place = e.code;
    if (down) {
        const uint8_t code = web_virtual_key(e.key, e.code);
        if (code != 0 && !place.empty()) {
            down_at_[place] = code;
        }
        return code;
    }
    const auto it = down_at_.find(place);
    if (it == down_at_.end()) {
        return web_virtual_key(e.key, e.code);
    }
    const uint8_t code = it->second;
    down_at_.erase(it);
    return code;
}

// Runs while the game sleeps: the event is only queued.
EM_BOOL WebPlatform::on_key(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto* p = static_cast<WebPlatform*>(self);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    // While Command is held, macOS browsers send no key-up for the other keys: its own
    // key-up lets them all go.
    if (!down && std::string_view(e->key) == "Meta") {
        for (const auto& [place, held] : p->down_at_) {
            p->input_.push_back({Input::KeyUp, held, false});
        }
        p->down_at_.clear();
    }
    const uint8_t code = p->key_of(down, *e);
    if (p->modal_ || code == 0) {
        return EM_FALSE;  // a box's keys, or none of the game's
    }
    p->input_.push_back({down ? Input::KeyDown : Input::KeyUp, code, e->repeat != 0});
    // The browser keeps its shortcuts, but Alt+Enter is the game's; the game's keys do only
    // what the game does with them.
    if (e->ctrlKey != 0 || e->metaKey != 0) {
        return EM_FALSE;
    }
    if (e->altKey != 0) {
        return code == vk::RETURN ? EM_TRUE : EM_FALSE;
    }
    return web_game_key(code) ? EM_TRUE : EM_FALSE;
}

EM_BOOL WebPlatform::on_focus(int type, const EmscriptenFocusEvent* /*e*/, void* self) {
    auto* p = static_cast<WebPlatform*>(self);
    p->input_.push_back({type == EMSCRIPTEN_EVENT_BLUR ? Input::Blur : Input::Focus, 0, false});
    return EM_FALSE;
}

EM_BOOL WebPlatform::on_visibility(int /*type*/, const EmscriptenVisibilityChangeEvent* e,
                                   void* self) {
    auto* p = static_cast<WebPlatform*>(self);
    p->input_.push_back({e->hidden != 0 ? Input::Hidden : Input::Shown, 0, false});
    return EM_FALSE;
}

bool WebPlatform::take_input(Message* m) {
    while (!input_.empty()) {
        const Input e = input_.front();
        input_.pop_front();
        switch (e.kind) {
            case Input::KeyUp:
                held_[e.source][e.vk] = false;
                continue;
            case Input::KeyDown: {
                held_[e.source][e.vk] = true;
                // F12's screenshot is the browser's to take: no file is written here.
                const std::optional<Message> message =
                    key_message(key_action(e.vk, held_[Keyboard][vk::MENU], e.repeat), e.vk);
                if (!message) {
                    continue;
                }
                *m = *message;
                return true;
            }
            case Input::Blur:
            case Input::Focus:
                blurred_ = e.kind == Input::Blur;
                break;
            case Input::Hidden:
            case Input::Shown:
                if (e.kind == Input::Hidden && !hidden_ && sudden_end_save_) {
                    sudden_end_save_();
                }
                hidden_ = e.kind == Input::Hidden;
                break;
        }
        // A hidden page or a window without the focus pauses the game.
        if (active() != was_active_) {
            was_active_ = active();
            if (!was_active_) {
                clear_keys();  // a key let go elsewhere never comes back up here
            }
            *m = {was_active_ ? Msg::SetFocus : Msg::KillFocus, 0};
            return true;
        }
    }
    return false;
}

Message WebPlatform::get_message() {
    for (;;) {
        if (!posted_.empty()) {
            const Message m = posted_.front();
            posted_.pop_front();
            return m;
        }
        if (take_close_request()) {
            return {Msg::Close, 0};
        }
        Message m;
        if (take_input(&m)) {
            return m;
        }
        const double now = emscripten_get_now();
        // The pads are read once a tick, just before it, and what they changed is taken
        // first, so that the tick's key poll sees it.
        if (tick_.due(now) && !pads_polled_) {
            poll_pads();
            pads_polled_ = true;
            continue;
        }
        if (tick_.take(now)) {
            pads_polled_ = false;
            hg_js_tick();
            return {Msg::Timer, 1};
        }
        hg_js_wait(tick_.wait(now, IDLE_WAIT_MS));
    }
}

// ---------------------------------------------------------------- boxes

// A box in the page has had the keyboard: the game's window loses the focus and gets it
// back, unless the page itself has lost it meanwhile.
void WebPlatform::after_modal_box() {
    clear_keys();
    posted_.push_back({Msg::KillFocus, 0});
    if (active()) {
        posted_.push_back({Msg::SetFocus, 0});
    }
    was_active_ = active();
}

int WebPlatform::message_box(const char* text_utf8, const char* english, const char* caption_utf8,
                             BoxIcon icon, BoxButtons buttons, bool owner_window) {
    log_box(text_utf8, english, caption_utf8);
    modal_ = true;
    const int answer =
        hg_js_message_box(text_utf8, english, caption_utf8, icon == BoxIcon::Stop ? 0 : 1,
                          buttons == BoxButtons::Ok ? 0 : 1);
    modal_ = false;
    if (owner_window) {
        after_modal_box();
    }
    return answer;
}

void WebPlatform::about_box(const char* caption_utf8, const char* english,
                            const AboutPicture& picture) {
    const bool has_picture = picture.pixels != nullptr && picture.width > 0 && picture.height > 0;
    std::vector<uint8_t> rgba;
    if (has_picture) {
        const size_t n = static_cast<size_t>(picture.width) * picture.height;
        rgba.resize(n * 4);
        for (size_t i = 0; i < n; ++i) {
            const Rgb c = picture.pixels[i];
            rgba[4 * i] = c.r;
            rgba[4 * i + 1] = c.g;
            rgba[4 * i + 2] = c.b;
            rgba[4 * i + 3] = 0xFF;
        }
    }
    modal_ = true;
    hg_js_about_box(caption_utf8, english, rgba.data(), has_picture ? picture.width : 0,
                    has_picture ? picture.height : 0);
    modal_ = false;
    after_modal_box();
}

}  // namespace platform

// The page is being left (a reload, a closed tab): the game shuts down as at its close
// command, and its settings are saved.
extern "C" EMSCRIPTEN_KEEPALIVE void hg_web_close() {
    platform::WebPlatform::request_close();
}

// A touch control of the page holds a game key (down 1) or lets it go (down 0).
extern "C" EMSCRIPTEN_KEEPALIVE void hg_web_touch_key(int32_t vk, int32_t down) {
    if (vk > 0 && vk < 256) {
        platform::WebPlatform::touch_key(static_cast<uint8_t>(vk), down != 0);
    }
}
