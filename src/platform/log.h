// The game's messages: what a loader left out, a file refused, a box's text. Each is one
// line, given without its line break, and goes where the program's backend sends it:
// standard error on a desktop and in the tools, the console and the status line in the page.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Where the lines go: standard error unless the program chose otherwise.
using LogSink = void (*)(const char* line);

void log_line(const char* line);
inline void log_line(const std::string& line) {
    log_line(line.c_str());
}
[[gnu::format(printf, 1, 2)]] void log_printf(const char* format, ...);

// What a message box says, for the log: the caption, then each line of the text followed by
// its translation in parentheses, each its own line.
void log_box(const char* text_utf8, const char* english, const char* caption_utf8);
std::string box_report(const char* text_utf8, const char* english, const char* caption_utf8);

// Text that came from outside (a file, a recording, an input line), fit for a terminal:
// control characters, and bytes that are not UTF-8, become \xNN (a backslash becomes \\), so
// that no escape sequence in it reaches the terminal.
std::string printable(std::string_view text);

// The one setting of the log, made by a program's entry before it runs the game; null gives
// standard error back.
void set_log_sink(LogSink sink);

}  // namespace platform
