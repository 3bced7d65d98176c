// The message boxes: the game's own picture of the box (platform/box.h) in a modal window.
// Enter chooses the button with the focus (Retry or OK at first), Escape and the window's
// close command Cancel (or OK); Tab and the arrow keys move the focus, Space and a click
// press a button.
#include <cstdio>
#include <vector>

#include "platform/box/box.h"
#include "platform/log.h"
#include "platform/sdl/sdl_modal.h"
#include "platform/sdl/sdl_platform.h"

namespace {

// The state of one open box. It keeps a reference to the layout, so the layout must outlive it.
// focus and pressed are indices into box.buttons, with -1 in pressed while no button is down.
struct BoxState {
    const platform::BoxLayout& box;
    std::vector<uint32_t> pixels;
    int focus;
    int pressed = -1;

    explicit BoxState(const platform::BoxLayout& b)
        : box(b), pixels(static_cast<size_t>(b.width) * b.height), focus(b.default_button) {}

    void draw(SdlModalWindow* window) {
        platform::draw_box({pixels.data(), box.width, box.height, box.width}, box, focus, pressed);
        window->show(pixels);
    }
    int answer_of(int button) const { return box.buttons[static_cast<size_t>(button)].answer; }
    void move_focus(int by) {
        const auto n = static_cast<int>(box.buttons.size());
        // The % of a negative number is negative in C++, hence the second round: with three
        // buttons, focus 0 and by -1 give -1, then 2. An empty button list would divide by zero.
        focus = ((focus + by) % n + n) % n;
    }
};

// Key and mouse events of a window other than the box's, which the box leaves alone.
bool for_another_window(const SDL_Event& e, uint32_t box_id) {
    // Window events are not sorted out here, so those of the game window still reach keep_up in
    // the loop of message_box.
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return e.key.windowID != box_id;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return e.button.windowID != box_id;
        default:
            return false;
    }
}

// The answer a key-down gives, or 0 while the box stays open; redraws as needed.
int on_key_down(BoxState* s, SDL_Keycode key, SdlModalWindow* window) {
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return s->answer_of(s->focus);
        case SDLK_ESCAPE:
            return s->box.escape_answer;
        case SDLK_TAB:
        case SDLK_RIGHT:
            s->move_focus(1);
            break;
        case SDLK_LEFT:
            s->move_focus(-1);
            break;
        case SDLK_SPACE:
            s->pressed = s->focus;  // Space clicks when it is let go
            break;
        default:
            return 0;
    }
    s->draw(window);
    return 0;
}

}  // namespace

int SdlPlatform::message_box(const char* text_utf8, const char* english, const char* caption_utf8,
                             platform::BoxIcon icon, platform::BoxButtons buttons,
                             bool owner_window) {
    platform::log_box(text_utf8, english, caption_utf8);
    const platform::BoxLayout box =
        platform::lay_out_box(text_utf8, english, caption_utf8, icon, buttons);
    // Stays null when the game window does not exist, even if an owner was asked for: the box is
    // then centred on the screen and no focus is handed back.
    SDL_Window* owner = owner_window ? window_ : nullptr;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (owner != nullptr) {
        const platform::WindowRect r = window_rect();
        // Centres the box on the owner: a client area from 100 to 740 and a box 300 wide give x =
        // 270, with 170 pixels free on either side.
        x = (r.left + r.right - box.width) / 2;
        y = (r.top + r.bottom - box.height) / 2;
    }
    // 0 means that the box is still open, so a button's answer must not be 0.
    int answer = 0;
    {
        // This scope destroys the box's window before the game window is raised below.
        SdlModalWindow window(caption_utf8, owner, x, y, box.width, box.height);
        if (!window.ok()) {
            std::fprintf(stderr, "hoxen-glimp: no message box: %s\n", SDL_GetError());
            answer = box.escape_answer;
        }
        BoxState s(box);
        s.draw(&window);
        const uint32_t box_id = window.id();
        while (answer == 0) {
            SDL_Event e;
            // The request is only looked at, not taken, so get_message still finds it afterwards
            // and returns the close command.
            if (close_pending()) {
                answer = box.escape_answer;
                break;
            }
            // The timeout brings the loop back to the close flag when no event arrives.
            if (SDL_WaitEventTimeout(&e, 50) == 0) {
                continue;
            }
            if (for_another_window(e, box_id)) {
                continue;
            }
            switch (e.type) {
                case SDL_WINDOWEVENT:
                    if (e.window.windowID != box_id) {
                        keep_up(e, &window);
                    } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                        s.draw(&window);
                    } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                        answer = box.escape_answer;
                    }
                    break;
                case SDL_KEYDOWN:
                    // Auto-repeat is ignored, so an Enter still held from before the box opened
                    // does not answer it by repeating.
                    if (e.key.repeat == 0) {
                        answer = on_key_down(&s, e.key.keysym.sym, &window);
                    }
                    break;
                case SDL_KEYUP:
                    // Without a press begun in this box, letting go of Space gives no answer. The
                    // button pressed counts, even if Tab has moved the focus since.
                    if (e.key.keysym.sym == SDLK_SPACE && s.pressed >= 0) {
                        answer = s.answer_of(s.pressed);
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT) {
                        s.pressed = platform::button_at(box, e.button.x, e.button.y);
                        s.focus = s.pressed >= 0 ? s.pressed : s.focus;
                        s.draw(&window);
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && s.pressed >= 0) {
                        // Letting go anywhere but on the button pressed gives no answer, and the
                        // box stays open.
                        if (platform::button_at(box, e.button.x, e.button.y) == s.pressed) {
                            answer = s.answer_of(s.pressed);
                        }
                        s.pressed = -1;
                        s.draw(&window);
                    }
                    break;
                default:
                    keep_up(e, &window);
            }
        }
    }
    // Key-ups seen by the box never reached the game's key table. focus_round_trip clears that
    // table and posts the loss and return of the focus.
    if (owner != nullptr) {
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
        focus_round_trip();
    }
    return answer;
}
