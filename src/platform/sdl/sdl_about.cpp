// The about box: a second window, modal for the game window, under its caption bar the
// picture scaled to the whole box with an "OK!" button over its lower right, and under the
// picture the caption's English. The button has the focus and is the only way out: Enter,
// Space or a click on it. Escape and the window's close command do nothing.
#include <cstdio>
#include <vector>

#include "platform/box/box.h"
#include "platform/box/box_font.h"
#include "platform/picture/font.h"
#include "platform/picture/picture.h"
#include "platform/sdl/sdl_modal.h"
#include "platform/sdl/sdl_platform.h"

namespace {

// The dialog is 130 x 89 dialog units at three pixels a unit; the button (106, 61) 21 x 19.
// The caption bar comes above, the line of English below.
constexpr int32_t PICTURE_Y = platform::BOX_CAPTION_H, PICTURE_H = 290;
constexpr int32_t ENGLISH_Y = PICTURE_Y + PICTURE_H, ENGLISH_H = platform::BOX_LINE_H + 4;
constexpr int32_t BOX_W = 390, BOX_H = ENGLISH_Y + ENGLISH_H;
constexpr int32_t BOX_OFFSET = 60;  // from the game window's corner, (20, 20) units
constexpr SDL_Rect OK_BUTTON = {318, 185 + PICTURE_Y, 63, 58};

constexpr uint32_t FACE = 0xFFC0C0C0, HIGHLIGHT = 0xFFFFFFFF, SHADOW = 0xFF808080;
constexpr uint32_t INK = 0xFF000000;

struct Canvas {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(static_cast<size_t>(BOX_W) * BOX_H);
    platform::ArgbImage image() { return {pixels.data(), BOX_W, BOX_H, BOX_W}; }
    uint32_t& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * BOX_W + x]; }

    void fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c) {
        for (int32_t yy = y; yy < y + h; ++yy) {
            for (int32_t xx = x; xx < x + w; ++xx) {
                at(xx, yy) = c;
            }
        }
    }
};

void draw_picture(Canvas* canvas, const platform::AboutPicture& picture) {
    if (picture.pixels == nullptr || picture.width <= 0 || picture.height <= 0) {
        canvas->fill(0, PICTURE_Y, BOX_W, PICTURE_H, FACE);  // the picture could not be had
        return;
    }
    for (int32_t y = 0; y < PICTURE_H; ++y) {
        const auto sy = static_cast<int32_t>(static_cast<int64_t>(y) * picture.height / PICTURE_H);
        const platform::Rgb* row = picture.pixels + static_cast<size_t>(sy) * picture.width;
        for (int32_t x = 0; x < BOX_W; ++x) {
            const auto sx = static_cast<int32_t>(static_cast<int64_t>(x) * picture.width / BOX_W);
            canvas->at(x, PICTURE_Y + y) = platform::argb(row[sx]);
        }
    }
}

// A push button with the focus: black frame, raised (or, held down, sunken) face, the
// dotted focus rectangle and its text.
void draw_button(Canvas* canvas, bool pressed) {
    const SDL_Rect b = OK_BUTTON;
    canvas->fill(b.x, b.y, b.w, b.h, INK);
    canvas->fill(b.x + 1, b.y + 1, b.w - 2, b.h - 2, pressed ? SHADOW : HIGHLIGHT);
    if (!pressed) {
        canvas->fill(b.x + 2, b.y + 2, b.w - 3, b.h - 3, SHADOW);
    }
    canvas->fill(b.x + 2, b.y + 2, b.w - 4, b.h - 4, FACE);
    const int32_t fx0 = b.x + 4, fy0 = b.y + 4, fx1 = b.x + b.w - 5, fy1 = b.y + b.h - 5;
    for (int32_t x = fx0; x <= fx1; x += 2) {
        canvas->at(x, fy0) = INK;
        canvas->at(x, fy1) = INK;
    }
    for (int32_t y = fy0; y <= fy1; y += 2) {
        canvas->at(fx0, y) = INK;
        canvas->at(fx1, y) = INK;
    }
    const char* text = "OK!";
    const int32_t shift = pressed ? 1 : 0;
    const int32_t tx = b.x + (b.w - platform::text_width(text, platform::TEXT_SCALE)) / 2;
    const int32_t ty = b.y + (b.h - platform::text_height(platform::TEXT_SCALE)) / 2;
    platform::draw_text_argb(canvas->image(), tx + shift, ty + shift, text, platform::TEXT_SCALE,
                             INK, FACE);
}

void draw_english(Canvas* canvas, const char* english) {
    canvas->fill(0, ENGLISH_Y, BOX_W, ENGLISH_H, platform::BOX_FACE);
    platform::draw_box_text(canvas->image(), 8, ENGLISH_Y + 2, english != nullptr ? english : "",
                            platform::BOX_GREY_INK, platform::BOX_FACE);
}

bool on_button(int32_t x, int32_t y) {
    const SDL_Rect b = OK_BUTTON;
    return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
}

}  // namespace

void SdlPlatform::about_box(const char* caption_utf8, const char* english,
                            const platform::AboutPicture& picture) {
    {
        int x = SDL_WINDOWPOS_UNDEFINED, y = SDL_WINDOWPOS_UNDEFINED;
        if (window_ != nullptr && !full_) {
            SDL_GetWindowPosition(window_, &x, &y);
            x += BOX_OFFSET;
            y += BOX_OFFSET;
        }
        SdlModalWindow box(caption_utf8, window_, x, y, BOX_W, BOX_H);
        if (!box.ok()) {
            std::fprintf(stderr, "hoxen-glimp: no about box: %s\n", SDL_GetError());
            focus_round_trip();
            return;
        }

        Canvas canvas;
        platform::draw_caption_bar({canvas.pixels.data(), BOX_W, PICTURE_Y, BOX_W}, caption_utf8);
        draw_picture(&canvas, picture);
        draw_english(&canvas, english);
        bool pressed = false;
        draw_button(&canvas, pressed);
        box.show(canvas.pixels);

        const uint32_t box_id = box.id();
        bool open = true;
        while (open && !close_pending()) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 50) == 0) {
                continue;
            }
            switch (e.type) {
                case SDL_WINDOWEVENT:
                    if (e.window.windowID != box_id) {
                        keep_up(e, &box);
                    } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                        box.show(canvas.pixels);
                    }
                    break;
                case SDL_KEYDOWN:
                    if (e.key.windowID == box_id && e.key.repeat == 0 &&
                        (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) {
                        open = false;
                    } else if (e.key.windowID == box_id && e.key.repeat == 0 &&
                               e.key.keysym.sym == SDLK_SPACE) {
                        pressed = true;  // Space clicks when it is let go
                        draw_button(&canvas, pressed);
                        box.show(canvas.pixels);
                    }
                    break;
                case SDL_KEYUP:
                    if (e.key.windowID == box_id && e.key.keysym.sym == SDLK_SPACE && pressed) {
                        open = false;
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.windowID == box_id && e.button.button == SDL_BUTTON_LEFT &&
                        on_button(e.button.x, e.button.y)) {
                        pressed = true;
                        draw_button(&canvas, pressed);
                        box.show(canvas.pixels);
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.windowID == box_id && e.button.button == SDL_BUTTON_LEFT &&
                        pressed) {
                        open = !on_button(e.button.x, e.button.y);
                        pressed = false;
                        draw_button(&canvas, pressed);
                        box.show(canvas.pixels);
                    }
                    break;
                default:
                    keep_up(e, &box);  // nothing else reaches the game while the box is open
            }
        }
    }
    if (window_ != nullptr) {
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
    }
    focus_round_trip();
}
