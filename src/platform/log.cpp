/*
 * Sends each line through one global function pointer, sink, which writes to standard error until
 * set_log_sink replaces it. log_box cuts the report that box_report builds into single lines,
 * because a sink takes a line without its break. printable logs nothing itself, so it has to be
 * applied to outside text before that text is passed on.
 */
#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/text_lines.h"

namespace platform {

namespace {

void to_standard_error(const char* line) {
    std::fprintf(stderr, "%s\n", line);
}

LogSink sink = to_standard_error;

// The length of the UTF-8 sequence at text[i] that prints as a character: 0 for a byte
// that starts none, or a C1 control (U+0080..U+009F).
size_t printable_sequence(std::string_view text, size_t i) {
    const auto byte = [&text](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    // Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong forms,
    // and leads above 0xF4 lie beyond Unicode; all of them give 0.
    const size_t n = lead > 0xF4 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    // The length is tested before byte(i + 1) is read, so a sequence cut off by the end of the
    // text gives 0 without reading past it.
    if (n == 0 || i + n > text.size() || (lead == 0xC2 && byte(i + 1) < 0xA0)) {
        return 0;
    }
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // Overlong forms and surrogates would decode to something else than they seem.
    const bool overlong =
        (lead == 0xE0 && byte(i + 1) < 0xA0) || (lead == 0xF0 && byte(i + 1) < 0x90);
    // ED A0 80 would decode to the surrogate U+D800, and F4 90 80 80 to U+110000, past the last
    // code point.
    const bool surrogate_or_beyond =
        (lead == 0xED && byte(i + 1) >= 0xA0) || (lead == 0xF4 && byte(i + 1) >= 0x90);
    return overlong || surrogate_or_beyond ? 0 : n;
}

}  // namespace

void log_line(const char* line) {
    sink(line);
}

void log_printf(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // A longer line is cut to 1,023 bytes and stays null-terminated.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    sink(line);
}

std::string box_report(const char* text_utf8, const char* english, const char* caption_utf8) {
    const std::vector<std::string> lines = lines_of(text_utf8);
    const std::vector<std::string> words = lines_of(english);
    std::string report = std::string(caption_utf8 != nullptr ? caption_utf8 : "") + ": ";
    for (size_t i = 0; i < lines.size(); ++i) {
        report += lines[i];
        // Translations are paired with the text by line number; a missing or empty one adds no
        // parentheses.
        if (i < words.size() && !words[i].empty()) {
            report += " (" + words[i] + ")";
        }
        report += '\n';
    }
    return report;
}

void log_box(const char* text_utf8, const char* english, const char* caption_utf8) {
    const std::string report = box_report(text_utf8, english, caption_utf8);
    size_t start = 0;
    for (size_t end = report.find('\n'); end != std::string::npos;
         start = end + 1, end = report.find('\n', start)) {
        log_line(report.substr(start, end - start));
    }
}

std::string printable(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '\\') {
            out += "\\\\";
            ++i;
            continue;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t n = c >= 0x80 ? printable_sequence(text, i) : 0;
        if (n > 0) {
            out.append(text.substr(i, n));
            i += n;
            continue;
        }
        // Room for the backslash, x, two digits and the null. Only one byte is consumed, so the
        // next is judged afresh: E3 followed by A gives \xE3A.
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
        ++i;
    }
    return out;
}

void set_log_sink(LogSink s) {
    sink = s != nullptr ? s : to_standard_error;
}

}  // namespace platform
