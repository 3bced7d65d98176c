// A modal window of the game's own, for the message boxes and the about box: borderless,
// its caption bar drawn into its picture by the game (and the window dragged by it), so
// that it reads the same under any window manager or none; held above the game window.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

class SdlModalWindow {
  public:
    // At (x, y) of the screen, or SDL_WINDOWPOS_CENTERED; owner may be null.
    SdlModalWindow(const char* title, SDL_Window* owner, int x, int y, int32_t w, int32_t h);
    SdlModalWindow(const SdlModalWindow&) = delete;
    SdlModalWindow& operator=(const SdlModalWindow&) = delete;
    ~SdlModalWindow();

    bool ok() const { return window_ != nullptr; }
    uint32_t id() const { return window_ != nullptr ? SDL_GetWindowID(window_) : 0; }
    // Raises the box and gives it the keyboard.
    void bring_forward();
    // Shows w x h ARGB pixels, the window's whole picture.
    void show(const std::vector<uint32_t>& pixels);

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int32_t w_, h_;
};
