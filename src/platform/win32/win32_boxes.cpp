// The message boxes are Windows' own (MessageBoxW), the Japanese text with its English
// translation under it. The about box is a window of its own, owned by the game window,
// which is disabled meanwhile: under its caption the picture scaled to the whole box, with an
// "OK!" push button over its lower right with the focus, the only way out (Enter, Space or a
// click), and under the picture the caption's English; it has no close box, and Escape does
// nothing.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/picture/picture.h"
#include "platform/win32/disk/utf16.h"
#include "platform/win32/win32_platform.h"

namespace {

using platform::win32::wide;

// The dialog is 130 x 89 dialog units at three pixels a unit; the button (106, 61) 21 x 19.
constexpr int32_t BOX_W = 390, PICTURE_H = 267;
constexpr int32_t ENGLISH_H = 24, BOX_H = PICTURE_H + ENGLISH_H;
constexpr COLORREF GREY_INK = RGB(0x40, 0x40, 0x40);
constexpr int32_t BOX_OFFSET = 60;  // from the game window's corner, (20, 20) units
constexpr RECT OK_BUTTON = {318, 183, 318 + 63, 183 + 57};
constexpr int OK_ID = 102;
constexpr const wchar_t* ABOUT_CLASS = L"QUORL008_ABOUT";

// The about box's state, kept where its window procedure finds it.
struct AboutBox {
    const platform::AboutPicture* picture;
    std::vector<uint32_t> pixels;  // the picture as a top-down 32-bit DIB
    bool done = false;
};

void paint_picture(HWND box, const AboutBox& about) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(box, &ps);
    RECT client = {};
    GetClientRect(box, &client);
    const RECT picture = {0, 0, client.right, PICTURE_H};
    const RECT english = {0, PICTURE_H, client.right, client.bottom};
    FillRect(dc, &english, GetSysColorBrush(COLOR_BTNFACE));
    const platform::AboutPicture& p = *about.picture;
    if (p.pixels == nullptr || p.width <= 0 || p.height <= 0) {
        FillRect(dc, &picture, GetSysColorBrush(COLOR_BTNFACE));  // the picture could not be had
    } else {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = p.width;
        bi.bmiHeader.biHeight = -p.height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, 0, 0, picture.right, picture.bottom, 0, 0, p.width, p.height,
                      about.pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    }
    EndPaint(box, &ps);
}

LRESULT CALLBACK about_proc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* about = reinterpret_cast<AboutBox*>(GetWindowLongPtrW(box, GWLP_USERDATA));
    switch (msg) {
        case WM_PAINT:
            if (about != nullptr) {
                paint_picture(box, *about);
                return 0;
            }
            break;
        case WM_ERASEBKGND:
            return 1;
        case WM_CTLCOLORSTATIC: {
            // The English in grey on the face of the box, as the message boxes have it.
            const auto dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, GREY_INK);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_COMMAND:
            // The button, or Enter, which presses the button that has the focus.
            if (about != nullptr && (LOWORD(wp) == OK_ID || LOWORD(wp) == IDOK)) {
                about->done = true;
            }
            return 0;
        case WM_CLOSE:
            return 0;  // only the button closes the box
        default:
            break;
    }
    return DefWindowProcW(box, msg, wp, lp);
}

std::vector<uint32_t> dib_of(const platform::AboutPicture& p) {
    std::vector<uint32_t> px;
    if (p.pixels == nullptr || p.width <= 0 || p.height <= 0) {
        return px;
    }
    px.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    std::transform(p.pixels, p.pixels + px.size(), px.begin(), platform::argb);
    return px;
}

}  // namespace

int Win32Platform::message_box(const char* text_utf8, const char* english, const char* caption_utf8,
                               platform::BoxIcon icon, platform::BoxButtons buttons,
                               bool owner_window) {
    platform::log_box(text_utf8, english, caption_utf8);
    std::string text = text_utf8 != nullptr ? text_utf8 : "";
    if (english != nullptr && *english != 0) {
        text += "\n\n";
        text += english;
    }
    UINT type = icon == platform::BoxIcon::Stop ? MB_ICONHAND : MB_ICONEXCLAMATION;
    type |= buttons == platform::BoxButtons::Ok ? MB_OK : MB_RETRYCANCEL;
    type |= MB_SETFOREGROUND;
    const HWND owner = owner_window ? hwnd_ : nullptr;
    modal_ = true;
    const int answer = MessageBoxW(owner, wide(text).c_str(), wide(caption_utf8).c_str(), type);
    modal_ = false;
    if (owner != nullptr) {
        SetForegroundWindow(hwnd_);
        SetFocus(hwnd_);
        focus_round_trip();
    }
    // MessageBoxW gives IDOK, IDCANCEL and IDRETRY, the game's own numbers; 0 when no box
    // could be shown, which the game takes as Cancel.
    return answer != 0 ? answer : IDCANCEL;
}

void Win32Platform::about_box(const char* caption_utf8, const char* english,
                              const platform::AboutPicture& picture) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &about_proc;
    wc.hInstance = instance_;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = ABOUT_CLASS;
    RegisterClassExW(&wc);

    AboutBox about{&picture, dib_of(picture)};
    const DWORD style = WS_POPUP | WS_CAPTION;
    RECT frame = {0, 0, BOX_W, BOX_H};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    RECT game = {};
    GetWindowRect(hwnd_, &game);
    int x = game.left + BOX_OFFSET, y = game.top + BOX_OFFSET;
    if (full_) {
        x = (game.left + game.right - (frame.right - frame.left)) / 2;
        y = (game.top + game.bottom - (frame.bottom - frame.top)) / 2;
    }
    HWND box = CreateWindowExW(WS_EX_DLGMODALFRAME, ABOUT_CLASS, wide(caption_utf8).c_str(), style,
                               x, y, frame.right - frame.left, frame.bottom - frame.top, hwnd_,
                               nullptr, instance_, &about);
    if (box == nullptr) {
        platform::log_printf("hoxen-glimp: no about box: error %lu", GetLastError());
        focus_round_trip();
        return;
    }
    HWND ok = CreateWindowExW(
        0, L"BUTTON", L"OK!", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, OK_BUTTON.left,
        OK_BUTTON.top, OK_BUTTON.right - OK_BUTTON.left, OK_BUTTON.bottom - OK_BUTTON.top, box,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(OK_ID)), instance_, nullptr);
    SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    HWND line = CreateWindowExW(0, L"STATIC", wide(english != nullptr ? english : "").c_str(),
                                WS_CHILD | WS_VISIBLE | SS_LEFT, 8, PICTURE_H + 4, BOX_W - 16,
                                ENGLISH_H - 6, box, nullptr, instance_, nullptr);
    SendMessageW(line, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
    modal_ = true;
    close_in_modal_ = false;
    EnableWindow(hwnd_, FALSE);
    ShowWindow(box, SW_SHOW);
    SetForegroundWindow(box);
    SetFocus(ok);
    // The box's own message loop; the game sees nothing meanwhile.
    MSG m;
    while (!about.done && !close_in_modal_ && GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(box, &m) == 0) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    modal_ = false;
    EnableWindow(hwnd_, TRUE);
    DestroyWindow(box);
    SetForegroundWindow(hwnd_);
    SetFocus(hwnd_);
    focus_round_trip();
}
