/*
 * Words a refused read for the log. A missing file gives no line, so a caller can try for an
 * optional file without logging anything; the cap appears only in the line for TooLarge.
 */
#include "platform/files.h"

#include "platform/log.h"

namespace platform {

std::string refusal_line(const char* name, FileFault fault, size_t cap) {
    switch (fault) {
        case FileFault::None:
        case FileFault::Missing:
            return {};
        case FileFault::NotRegular:
            return std::string(name) + ": not a regular file, not read";
        case FileFault::Unreadable:
            return std::string(name) + ": cannot be read";
        case FileFault::TooLarge:
            return std::string(name) + ": larger than " + std::to_string(cap) + " bytes, not read";
    }
    // Reached only by a value outside the enum.
    return {};
}

void report_refusal(const char* name, FileFault fault, size_t cap) {
    const std::string line = refusal_line(name, fault, cap);
    if (!line.empty()) {
        log_line(line);
    }
}

}  // namespace platform
