// Windows speaks UTF-16 in its wide calls (the ...W functions), the game UTF-8: a Japanese
// user name in a path, a box's Japanese text.
#pragma once

#include <string>

namespace platform::win32 {

// A malformed sequence becomes U+FFFD, as Windows' own conversion makes it.
std::wstring wide(const std::string& utf8);
std::string utf8(const std::wstring& wide);
std::string utf8(const wchar_t* wide);

}  // namespace platform::win32
