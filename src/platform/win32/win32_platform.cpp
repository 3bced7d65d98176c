/*
 * Runs the game's window, picture, keys, pads and clock on Win32, and hands their events to the
 * game one at a time through get_message. Window messages pass through window_proc to on_message,
 * which queues game messages in taken_; focus_round_trip uses posted_, which is served first. The
 * picture is drawn into a bitmap the size of the client area, made by fit_image, and copied to the
 * window from there. present, draw_text, place_window and the full-screen calls do nothing until
 * there is a window. While modal_ is set, key and focus messages are dropped, but a close is still
 * queued.
 */
#include "platform/win32/win32_platform.h"

#include <algorithm>
#include <vector>

#include "platform/disk/system_disk.h"
#include "platform/key_action.h"
#include "platform/log.h"
#include "platform/picture/font.h"
#include "platform/win32/disk/utf16.h"
#include "platform/win32/win32_wave.h"

namespace {

using platform::Message;
using platform::Msg;
namespace vk = platform::vk;

constexpr const wchar_t* WINDOW_CLASS = L"QUORL008";
// The about box's command in the system menu (the four low bits are the system's).
constexpr UINT IDM_ABOUT = 0x0070;
// The close command asked from another thread.
constexpr UINT WM_APP_CLOSE = WM_APP + 1;
// The longest wait for messages before the pads are read again.
constexpr DWORD IDLE_WAIT_MS = 50;
// The wait with a pad connected: a pad posts no window message that would end the wait, so this
// bounds how late a press is seen, 8 ms instead of 50.
constexpr DWORD PAD_WAIT_MS = 8;
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW;

// The numeric pad by position, whatever NumLock says: its keys without the extended flag.
uint8_t keypad_key(UINT scan) {
    // The literals are Windows' own keypad codes, 0x60 for 0 up to 0x69 for 9. Minus (0x4A), plus
    // (0x4E) and the decimal key (0x53) give 0 here, so virtual_key takes them from wp.
    switch (scan) {
        case 0x47:
            return 0x67;
        case 0x48:
            return vk::NUMPAD8;
        case 0x49:
            return 0x69;
        case 0x4B:
            return vk::NUMPAD4;
        case 0x4C:
            return vk::NUMPAD5;
        case 0x4D:
            return vk::NUMPAD6;
        case 0x4F:
            return 0x61;
        case 0x50:
            return vk::NUMPAD2;
        case 0x51:
            return 0x63;
        case 0x52:
            return 0x60;
        default:
            return 0;
    }
}

// The virtual-key code of a key message, 0 for keys the game has no code for. Letters follow
// the layout (Windows' own codes do); the digit row and the pad go by position.
uint8_t virtual_key(WPARAM wp, LPARAM lp) {
    // Bits 16 to 23 of lp are the scan code and bit 24 the extended flag. The flag parts keys that
    // share a scan code: 0x48 is the up arrow with it and keypad 8 without.
    const UINT scan = static_cast<UINT>(lp >> 16) & 0xFF;
    const bool extended = (lp >> 24 & 1) != 0;
    if (!extended) {
        if (const uint8_t pad = keypad_key(scan); pad != 0) {
            return pad;
        }
    }
    // The keys 1 to 9 have the scan codes 0x02 to 0x0A, so 0x04 gives '1' + 2 = '3', also on
    // layouts where that key types something else. The 0 key follows at 0x0B, out of numeric
    // order, and has its own test.
    if (scan >= 0x02 && scan <= 0x0A) {
        return static_cast<uint8_t>('1' + (scan - 0x02));
    }
    if (scan == 0x0B) {
        return '0';
    }
    // The left and right codes of a modifier fold into one, so held_ needs a single entry for both
    // sides.
    switch (wp) {
        case VK_LSHIFT:
        case VK_RSHIFT:
            return vk::SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL:
            return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU:
            return vk::MENU;
        default:
            // A wp of 256 or more becomes 0, no key, rather than being cut down to another key's
            // code.
            return wp < 256 ? static_cast<uint8_t>(wp) : 0;
    }
}

// Keys with Alt that stay the system's: Alt+F4 closes, Alt+Space opens the system menu.
bool system_keeps(WPARAM wp) {
    return wp == VK_F4 || wp == VK_SPACE;
}

// The position may come from a replay file: its sides stay within the 32-bit range.
RECT frame_for_client(int32_t left, int32_t top, int32_t w, int32_t h, DWORD style) {
    const platform::WindowRect c = platform::window_rect_at(left, top, w, h);
    RECT r = {c.left, c.top, c.right, c.bottom};
    // The rectangle grows outwards by the borders and caption, so the result's corner lies up and
    // to the left of the client corner passed in.
    AdjustWindowRectEx(&r, style, FALSE, 0);
    return r;
}

}  // namespace

// The data files in the current directory, the settings also in %APPDATA%\hoxen-glimp.
Win32Platform::Win32Platform(HINSTANCE instance)
    : instance_(instance),
      wave_(make_win32_wave_out()),
      files_({"", platform::system_settings_dir(), platform::SettingsPlaces::RunAndSettingsDir, ""},
             platform::system_disk()) {
    // The tick's deadline is met to the millisecond, not to the scheduler's 15.6 ms.
    timer_resolution_ = timeBeginPeriod(1) == TIMERR_NOERROR;
}

Win32Platform::~Win32Platform() {
    wave_.reset();
    if (image_dc_ != nullptr) {
        // A bitmap cannot be deleted while it is selected into a device context, so the context's
        // first bitmap goes back in before image_bitmap_ is deleted.
        SelectObject(image_dc_, old_bitmap_);
        DeleteDC(image_dc_);
    }
    if (image_bitmap_ != nullptr) {
        DeleteObject(image_bitmap_);
    }
    if (hwnd_ != nullptr) {
        // With the pointer cleared, the messages DestroyWindow sends go to the default handling
        // and not to an object being torn down.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    // The icon outlives the window that shows it, so it is destroyed after the window.
    if (icon_ != nullptr) {
        DestroyIcon(icon_);
    }
    if (timer_resolution_) {
        // Only a timeBeginPeriod that succeeded is matched by a timeEndPeriod.
        timeEndPeriod(1);
    }
}

// Posting returns without waiting and leaves the work to the window's own thread, where on_message
// turns it into a Close message.
void Win32Platform::request_close() {
    if (hwnd_ != nullptr) {
        PostMessageW(hwnd_, WM_APP_CLOSE, 0, 0);
    }
}

// ---------------------------------------------------------------- the window

// The player may resize and maximise the window, down to the first row's size.
bool Win32Platform::create_window(const char* caption, int32_t client_w, int32_t client_h) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_BYTEALIGNWINDOW | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &Win32Platform::window_proc;
    wc.hInstance = instance_;
    wc.hIcon = LoadIconW(instance_, L"icon");
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = WINDOW_CLASS;
    // A class left from an earlier call in the same process is used again and is no failure.
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        platform::log_printf("hoxen-glimp: window class: error %lu", GetLastError());
        return false;
    }
    window_style_ = WINDOW_STYLE;
    min_client_w_ = client_w;
    min_client_h_ = client_h;
    const RECT r = frame_for_client(0, 0, client_w, client_h, window_style_);
    // The last argument reaches window_proc in WM_NCCREATE, so on_message already runs during this
    // call. The style and smallest size are therefore set before it.
    hwnd_ = CreateWindowExW(0, WINDOW_CLASS, platform::win32::wide(caption).c_str(), window_style_,
                            CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left, r.bottom - r.top,
                            nullptr, nullptr, instance_, this);
    if (hwnd_ == nullptr) {
        platform::log_printf("hoxen-glimp: window: error %lu", GetLastError());
        return false;
    }
    // The system menu offers the about box above Close.
    if (HMENU menu = GetSystemMenu(hwnd_, FALSE); menu != nullptr) {
        InsertMenuW(menu, SC_CLOSE, MF_BYCOMMAND | MF_STRING, IDM_ABOUT,
                    platform::win32::wide("Hoxen Glimp! について").c_str());
        // Each insert goes directly before Close, so the second lands between the two: about,
        // separator, Close.
        InsertMenuW(menu, SC_CLOSE, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
    }
    // The client size is read back, since Windows may give the window another size than was asked.
    // The image is fitted before the window is shown, so the first WM_PAINT has something to copy.
    RECT client = {};
    GetClientRect(hwnd_, &client);
    client_w_ = client.right;
    client_h_ = client.bottom;
    fit_image();
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
    return true;
}

// Takes w * h pixels of four bytes, red, green, blue and alpha, top row first with no padding
// between rows. Without a window the call has no effect, so create_window comes first.
void Win32Platform::set_icon(int32_t w, int32_t h, const uint8_t* rgba) {
    if (hwnd_ == nullptr || rgba == nullptr || w <= 0 || h <= 0) {
        return;
    }
    BITMAPV5HEADER bh = {};
    bh.bV5Size = sizeof bh;
    bh.bV5Width = w;
    // The negative height puts the top row first, in the order of rgba, so one index serves both
    // in the loop below.
    bh.bV5Height = -h;
    bh.bV5Planes = 1;
    bh.bV5BitCount = 32;
    bh.bV5Compression = BI_BITFIELDS;
    bh.bV5RedMask = 0x00FF0000;
    bh.bV5GreenMask = 0x0000FF00;
    bh.bV5BlueMask = 0x000000FF;
    bh.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC dc = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&bh), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    ReleaseDC(nullptr, dc);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    if (colour != nullptr && mask != nullptr) {
        auto* px = static_cast<uint32_t*>(bits);
        for (size_t i = 0; i < static_cast<size_t>(w) * static_cast<size_t>(h); ++i) {
            const uint8_t* p = rgba + 4 * i;
            // The bytes are packed to fit the masks above: 10 20 30 FF (hex) becomes 0xFF102030.
            px[i] = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                    static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
        ICONINFO info = {TRUE, 0, 0, mask, colour};
        if (HICON icon = CreateIconIndirect(&info); icon != nullptr) {
            SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
            // The old icon goes only after the window has the new one, so the window is not left
            // with a destroyed handle. If no icon could be made, the old one stays.
            if (icon_ != nullptr) {
                DestroyIcon(icon_);
            }
            icon_ = icon;
        }
    }
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not an icon was
    // made.
    if (colour != nullptr) {
        DeleteObject(colour);
    }
    if (mask != nullptr) {
        DeleteObject(mask);
    }
}

// The client area on the screen.
platform::WindowRect Win32Platform::window_rect() {
    if (hwnd_ == nullptr) {
        return {};
    }
    // GetClientRect's left and top are 0, so right and bottom are the width and height. With the
    // corner at (108, 131) on the screen, a 640 x 480 client area gives (108, 131, 748, 611).
    RECT r = {};
    GetClientRect(hwnd_, &r);
    POINT top_left = {0, 0};
    ClientToScreen(hwnd_, &top_left);
    return {top_left.x, top_left.y, top_left.x + r.right, top_left.y + r.bottom};
}

// The client area goes to (left, top): the D key keeps the window's place.
void Win32Platform::place_window(int32_t left, int32_t top, int32_t client_w, int32_t client_h) {
    // In full screen the window keeps covering the monitor, and the place asked for is dropped,
    // not saved for later.
    if (hwnd_ == nullptr || full_) {
        return;
    }
    // A maximised or minimised window is restored first, so that the new size is given to a normal
    // window. The resize sends WM_SIZE, which refits the image.
    if (IsZoomed(hwnd_) || IsIconic(hwnd_)) {
        ShowWindow(hwnd_, SW_RESTORE);
    }
    const RECT r = frame_for_client(left, top, client_w, client_h, window_style_);
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes the image match the client area and returns true when it can be drawn into. On failure the
// former bitmap and image_ stay as they were. Remaking the bitmap loses its contents, so the
// caller has to draw again.
bool Win32Platform::fit_image() {
    // A client area can be 0 wide or high, but a bitmap of that size cannot be made, so each side
    // is at least 1.
    const int32_t w = std::max(client_w_, 1), h = std::max(client_h_, 1);
    if (image_bitmap_ != nullptr && image_.width == w && image_.height == h) {
        return true;
    }
    if (image_dc_ == nullptr) {
        image_dc_ = CreateCompatibleDC(nullptr);
        if (image_dc_ == nullptr) {
            return false;
        }
    }
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(image_dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return false;
    }
    // SelectObject returns the bitmap it replaces. The first time that is the context's own, kept
    // for the destructor; later it is image_bitmap_, which may be deleted now that it is no longer
    // selected.
    const HGDIOBJ before = SelectObject(image_dc_, bitmap);
    if (image_bitmap_ != nullptr) {
        DeleteObject(image_bitmap_);
    } else {
        old_bitmap_ = before;
    }
    image_bitmap_ = bitmap;
    // 0x00RRGGBB words, the DIB's own order for 32 bits: the picture's ARGB pixels as they are.
    image_ = {static_cast<uint32_t*>(bits), w, h, w};
    // A new image starts black, which is what the window shows until a picture is presented.
    std::fill(image_.pixels, image_.pixels + static_cast<size_t>(w) * h, platform::ARGB_BLACK);
    return true;
}

void Win32Platform::show_image(HDC dc) {
    // The pixels are also written straight into memory, outside GDI, so GDI's batched calls are
    // completed before the bitmap is copied.
    GdiFlush();
    BitBlt(dc, 0, 0, image_.width, image_.height, image_dc_, 0, 0, SRCCOPY);
}

// The place is worked out from the same picture, image size and logical size that present uses, so
// that draw_text puts its text in step with the picture. A logical size of 0 x 0 stands for
// windowed mode.
platform::ScreenPlace Win32Platform::screen() const {
    return platform::place_on_screen(shown_.picture, image_.width, image_.height,
                                     full_ ? logical_w_ : 0, full_ ? logical_h_ : 0);
}

void Win32Platform::present(const platform::Picture& picture) {
    // The image is fitted on each call, which costs nothing when the size is unchanged, and must
    // come before show_picture, which draws into image_.
    if (hwnd_ == nullptr || !fit_image()) {
        return;
    }
    platform::show_picture(&shown_, picture, image_, full_ ? logical_w_ : 0,
                           full_ ? logical_h_ : 0);
    HDC dc = GetDC(hwnd_);
    show_image(dc);
    ReleaseDC(hwnd_, dc);
}

// The text goes over the picture, in white on black; the next presentation covers it.
void Win32Platform::draw_text(int32_t x, int32_t y, const char* utf8) {
    if (hwnd_ == nullptr || platform::text_width(utf8, platform::TEXT_SCALE) == 0) {
        return;
    }
    platform::draw_text_on_screen(image_, screen(), x, y, utf8);
    HDC dc = GetDC(hwnd_);
    show_image(dc);
    ReleaseDC(hwnd_, dc);
}

void Win32Platform::lay_out_again() {
    if (!fit_image()) {
        return;
    }
    // A picture already shown is laid out anew for the new size; present finds the image fitted
    // and keeps it. Before the first picture there is only the black image, and a repaint is
    // enough.
    if (shown_.picture.top_left != nullptr) {
        present(shown_.picture);
    } else {
        InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

// ShowCursor keeps a count: one call per change.
void Win32Platform::show_cursor(bool shown) {
    if (shown != cursor_shown_) {
        cursor_shown_ = shown;
        ShowCursor(shown ? TRUE : FALSE);
    }
}

// ---------------------------------------------------------------- full screen

bool Win32Platform::fullscreen_available() {
    return GetSystemMetrics(SM_CMONITORS) > 0;
}

// A borderless window over the whole monitor the window is on; refused when the monitor is
// smaller than the row's screen.
bool Win32Platform::enter_fullscreen(int32_t w, int32_t h, int32_t /*bpp*/, int32_t /*row*/) {
    if (hwnd_ == nullptr) {
        return false;
    }
    MONITORINFO mi = {};
    mi.cbSize = sizeof mi;
    if (GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &mi) == 0) {
        return false;
    }
    const RECT m = mi.rcMonitor;
    // The test is on each side: a 1280 x 1024 monitor refuses 1600 x 900 although it is high
    // enough.
    if (m.right - m.left < w || m.bottom - m.top < h) {
        return false;
    }
    // The window's place is saved only on the way in from windowed mode. A second call while full
    // would otherwise save the monitor's rectangle, and leave_fullscreen would have no window size
    // to go back to.
    if (!full_) {
        if (IsZoomed(hwnd_)) {
            ShowWindow(hwnd_, SW_RESTORE);
        }
        GetWindowRect(hwnd_, &window_before_full_);
    }
    // These are set before SetWindowPos, which sends WM_SIZE before it returns: the handler lays
    // the picture out with them, and WM_GETMINMAXINFO looks at full_.
    full_ = true;
    logical_w_ = w;
    logical_h_ = h;
    SetWindowLongPtrW(hwnd_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    // SWP_FRAMECHANGED makes Windows work out the frame anew; without it the changed style would
    // not take full effect.
    SetWindowPos(hwnd_, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    return true;
}

void Win32Platform::leave_fullscreen() {
    if (hwnd_ == nullptr || !full_) {
        return;
    }
    // Cleared before the window is resized, so that the WM_SIZE this causes lays the picture out
    // for windowed mode.
    full_ = false;
    // window_style_ has no WS_VISIBLE, so it is added to keep the window marked as shown.
    SetWindowLongPtrW(hwnd_, GWL_STYLE, window_style_ | WS_VISIBLE);
    const RECT& r = window_before_full_;
    SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

// ---------------------------------------------------------------- timer and messages

bool Win32Platform::set_timer(uint32_t period_ms) {
    // The start is read through clock_, as get_message reads its times, so that tick_ compares
    // times of one clock.
    tick_.start(clock_.read(timeGetTime()), period_ms);
    return true;
}

void Win32Platform::kill_timer() {
    tick_.stop();
}

void Win32Platform::clear_keys() {
    std::fill(std::begin(held_), std::end(held_), false);
    // Pad inputs still down are ignored until let go, so a button held across a focus change is
    // not taken for a new press.
    pads_.release_all();
}

// Called after a box closes. The focus messages sent while modal_ was set were dropped by take, so
// the pair is queued here instead, in posted_, ahead of anything waiting in taken_.
void Win32Platform::focus_round_trip() {
    clear_keys();
    posted_.push_back({Msg::KillFocus, 0});
    posted_.push_back({Msg::SetFocus, 0});
}

// Messages that come during a box are dropped, not kept for later.
void Win32Platform::take(Message m) {
    if (!modal_) {
        taken_.push_back(m);
    }
}

LRESULT CALLBACK Win32Platform::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // WM_NCCREATE brings the object's pointer, which is kept in the window. Messages that come
    // before it find no pointer and get the default handling.
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    // During CreateWindowExW hwnd_ is not yet assigned, but on_message uses it, so the first
    // message to get here sets it.
    if (self->hwnd_ == nullptr) {
        self->hwnd_ = hwnd;
    }
    return self->on_message(msg, wp, lp);
}

// A key message: true when it is handled here, false when the system's default handling
// should see it too.
bool Win32Platform::on_key(UINT msg, WPARAM wp, LPARAM lp) {
    const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    // Bit 29 of lp says whether Alt is down. The message alone does not: F10 pressed by itself
    // also comes as WM_SYSKEYDOWN.
    const bool alt_held = (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) && (lp >> 29 & 1) != 0;
    if (alt_held && system_keeps(wp)) {
        return false;
    }
    const uint8_t code = virtual_key(wp, lp);
    // An unknown key, or one pressed during a box, counts as handled and leaves held_ as it was.
    if (code == 0 || modal_) {
        return true;
    }
    held_[code] = down;
    if (!down) {
        return true;
    }
    // Bit 30 is set when the key was already down before this message, which marks the automatic
    // repeats of a held key.
    const bool repeat = (lp >> 30 & 1) != 0;
    const platform::KeyAction action = platform::key_action(code, alt_held, repeat);
    // A screenshot is taken on the spot and no message for the key reaches the game.
    if (action == platform::KeyAction::Screenshot) {
        platform::take_screenshot(shown_.picture);
        return true;
    }
    if (const std::optional<Message> m = platform::key_message(action, code)) {
        take(*m);
    }
    return true;
}

LRESULT Win32Platform::on_message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            if (on_key(msg, wp, lp)) {
                return 0;
            }
            break;
        case WM_SYSCHAR:
            // Alt with a key that opens no menu would beep; Alt+Space opens the system menu.
            if (wp != L' ') {
                return 0;
            }
            break;
        case WM_MENUCHAR:
            // Closes the menu when a typed character matches none of its items, where the default
            // would beep.
            return MAKELRESULT(0, MNC_CLOSE);
        case WM_SETFOCUS:
            take({Msg::SetFocus, 0});
            return 0;
        case WM_KILLFOCUS:
            clear_keys();  // a key let go elsewhere never comes back up here
            take({Msg::KillFocus, 0});
            return 0;
        case WM_ERASEBKGND:
            return 1;  // the picture covers the whole client area
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint is called even when there is no image, because it marks the area as
            // painted; otherwise Windows would keep sending WM_PAINT.
            HDC dc = BeginPaint(hwnd_, &ps);
            if (image_bitmap_ != nullptr) {
                show_image(dc);
            }
            EndPaint(hwnd_, &ps);
            return 0;
        }
        case WM_SIZE:
            // Minimising reports a size of 0 x 0, which is passed over so that the image keeps its
            // size for when the window comes back.
            if (wp != SIZE_MINIMIZED && (LOWORD(lp) != client_w_ || HIWORD(lp) != client_h_)) {
                client_w_ = LOWORD(lp);
                client_h_ = HIWORD(lp);
                lay_out_again();
            }
            return 0;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            const RECT r = frame_for_client(0, 0, min_client_w_, min_client_h_, window_style_);
            // Full screen has no smallest size, and before create_window has set one the width is
            // still 0.
            if (!full_ && min_client_w_ > 0) {
                info->ptMinTrackSize = {r.right - r.left, r.bottom - r.top};
            }
            return 0;
        }
        case WM_SYSCOMMAND:
            // The system uses the low four bits of wp itself, so they are masked off before
            // comparing: 0x0073 counts as 0x0070.
            if ((wp & 0xFFF0) == IDM_ABOUT) {
                take({Msg::SysCommand, platform::SC_ABOUT});
                return 0;
            }
            break;
        case WM_APP_CLOSE:
        case WM_CLOSE:
            // The flag ends the about box's own loop. Close is queued directly, not through take,
            // which would drop it while a box is up. Returning 0 keeps the default handling from
            // destroying the window, so the game decides when to end.
            if (modal_) {
                close_in_modal_ = true;
            }
            taken_.push_back({Msg::Close, 0});
            return 0;
        case WM_QUERYENDSESSION:
            // Agrees to the end of the session; the last work is left to WM_ENDSESSION, since
            // another program may still refuse.
            return TRUE;
        case WM_ENDSESSION:
            // The session ends: the program may be ended once this returns.
            if (wp != 0 && last_words_) {
                last_words_();
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

// Blocks until there is a message for the game. The sources are tried in order: posted_, taken_,
// the window's queue, the pads, the tick. Whatever fills a queue starts the loop over, so its
// messages go out before the next source is asked.
Message Win32Platform::get_message() {
    std::vector<uint8_t> presses;
    for (;;) {
        if (!posted_.empty()) {
            const Message m = posted_.front();
            posted_.pop_front();
            return m;
        }
        if (!taken_.empty()) {
            const Message m = taken_.front();
            taken_.pop_front();
            return m;
        }
        // One message at a time: a key's held state changes as its message is taken.
        MSG m;
        if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) != 0) {
            if (m.message == WM_QUIT) {
                return {Msg::Close, 0};
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
            continue;
        }
        pads_.poll(timeGetTime(), &presses);
        if (!presses.empty()) {
            for (const uint8_t code : presses) {
                taken_.push_back({Msg::KeyDown, code});  // a pad's press is a key press
            }
            presses.clear();
            continue;
        }
        const double now = clock_.read(timeGetTime());
        // The tick comes after all input, so keys already waiting reach the game before the Timer
        // message.
        if (tick_.take(now)) {
            return {Msg::Timer, 1};
        }
        const double idle = pads_.any() ? PAD_WAIT_MS : IDLE_WAIT_MS;
        // The wait is kept from going below 0, which could not be converted to a DWORD. The
        // conversion cuts fractions off, so 7.9 ms waits 7: the loop wakes a little early and goes
        // round again rather than being late.
        const double wait = std::max(0.0, tick_.wait(now, idle));
        // MWMO_INPUTAVAILABLE also ends the wait for input that was already in the queue, not just
        // for input that arrives after the call.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(wait), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}
