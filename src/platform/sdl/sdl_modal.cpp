/*
 * Builds a borderless window in steps, then shows whole pictures in it by way of one texture of
 * the window's size. If the window cannot be made, the constructor stops and ok() is false; if
 * only the renderer or texture is lacking, the window still opens but show() draws nothing. The
 * destructor releases the parts in reverse order.
 */
#include "platform/sdl/sdl_modal.h"

#include "platform/box/box.h"

namespace {

SDL_HitTestResult drag_by_caption(SDL_Window* /*window*/, const SDL_Point* at, void* /*data*/) {
    return at->y < platform::BOX_CAPTION_H ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

}  // namespace

SdlModalWindow::SdlModalWindow(const char* title, SDL_Window* owner, int x, int y, int32_t w,
                               int32_t h)
    : w_(w), h_(h) {
    // Hidden at first, so that the owner and the drag area are set before it appears.
    window_ = SDL_CreateWindow(title, x, y, w, h, SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        return;
    }
    // The renderer first: on X11 SDL may make the window anew for it, and a new window would
    // not know its owner.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ != nullptr) {
        texture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    }
    if (owner != nullptr) {
        SDL_SetWindowModalFor(window_, owner);
    }
    SDL_SetWindowHitTest(window_, drag_by_caption, nullptr);
    SDL_ShowWindow(window_);
    bring_forward();
}

SdlModalWindow::~SdlModalWindow() {
    if (texture_ != nullptr) {
        SDL_DestroyTexture(texture_);
    }
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
}

void SdlModalWindow::bring_forward() {
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);  // also where no window manager gives it
}

void SdlModalWindow::show(const std::vector<uint32_t>& pixels) {
    // SDL_UpdateTexture reads h_ rows of w_ * 4 bytes, so a shorter vector would be read past its
    // end: 300 x 120 needs 36,000 pixels.
    if (texture_ == nullptr || pixels.size() != static_cast<size_t>(w_) * h_) {
        return;
    }
    SDL_UpdateTexture(texture_, nullptr, pixels.data(), w_ * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}
