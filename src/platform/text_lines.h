// A text of the game's own cut into its lines at each line break: a box's text, its
// translation.
#pragma once

#include <string>
#include <vector>

namespace platform {

inline std::vector<std::string> lines_of(const char* text) {
    std::vector<std::string> lines(1);
    for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) {
        if (*p == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += *p;
        }
    }
    return lines;
}

}  // namespace platform
