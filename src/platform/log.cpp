#include "platform/log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

void to_standard_error(const char* line) {
    std::fprintf(stderr, "%s\n", line);
}

LogSink sink = to_standard_error;

std::vector<std::string> lines_of(const char* text) {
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

}  // namespace

void log_line(const char* line) {
    sink(line);
}

void log_printf(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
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

void set_log_sink(LogSink s) {
    sink = s != nullptr ? s : to_standard_error;
}

}  // namespace platform
