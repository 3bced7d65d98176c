/*
 * Converts between UTF-8 and UTF-16 by calling the Windows converter twice, first for the length,
 * then to fill a string of that size.
 */
#include "platform/win32/disk/utf16.h"

#include <windows.h>

namespace platform::win32 {

std::wstring wide(const std::string& utf8) {
    // Windows fails a conversion given a length of 0, so empty input is answered here.
    if (utf8.empty()) {
        return {};
    }
    // Passing the length keeps a terminator out of n: "é" is 2 bytes and gives 1.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), s.data(), n,
                        nullptr, nullptr);
    return s;
}

std::string utf8(const wchar_t* wide) {
    // Null gives an empty string; otherwise the text ends at its first null character.
    return wide != nullptr ? utf8(std::wstring(wide)) : std::string();
}

}  // namespace platform::win32
