// Text from outside, made fit for a terminal before it is printed.
#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"

namespace {

// Feeds platform::printable a table of byte strings and compares each result exactly. Control
// bytes and malformed UTF-8 come back as \xNN, one escape per byte with upper-case digits, a
// backslash is doubled, and well-formed Japanese passes unchanged.
TEST(Printable, EscapesWhatATerminalWouldTakeAsAControlAndKeepsTheRest) {
    struct Case {
        const char* what;
        // A std::string rather than a const char*, because the NUL case holds three bytes with a
        // zero in the middle, where a C string would end.
        std::string text;
        std::string want;
    } cases[] = {
        {"plain text", "hoxen-glimp 1.0.0", "hoxen-glimp 1.0.0"},
        {"an escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"line breaks and tabs", "a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
        {"DEL", "a\x7f", "a\\x7F"},
        {"a backslash, so that an escape cannot be faked", "\\x1B", "\\\\x1B"},
        {"Japanese", "ファイル：bgm.drm", "ファイル：bgm.drm"},
        {"a C1 control (CSI) in UTF-8",
         "a\xc2\x9b"
         "2J",
         "a\\xC2\\x9B2J"},
        {"a lone C1 byte",
         "a\x9b"
         "2J",
         "a\\x9B2J"},
        {"a cut sequence", "a\xe3\x83", "a\\xE3\\x83"},
        {"an overlong form", "\xc0\xaf\xe0\x80\xaf", "\\xC0\\xAF\\xE0\\x80\\xAF"},
        {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a NUL", std::string("a\0b", 3), "a\\x00b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::printable(c.text), c.want) << c.what;
    }
}

}  // namespace
