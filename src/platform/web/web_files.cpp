#include "platform/web/web_files.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "platform/web/web_js.h"

namespace platform {

namespace {

constexpr int32_t NAME_MAX_BYTES = 256;
constexpr int32_t PAGE_MISSING = -1;
// Far more than the 12 bytes the game reads.
constexpr size_t SETTINGS_MAX_BYTES = 4096;

// What a file of the storage keeps, for a message about it.
const char* kept_in(std::string_view name) {
    if (name == "quorl008.cfg") {
        return "the settings (sound, display mode, best lap)";
    }
    if (name == "quorl008-best.hgr") {
        return "the recording of the best lap";
    }
    if (name == "quorl008-last.hgr") {
        return "the recording of the last race";
    }
    return "a file";
}

// The string is built from the returned length, so the name needs no terminating zero; that length
// must lie between 0 and NAME_MAX_BYTES.
std::string page_file_name(int32_t i) {
    char name[NAME_MAX_BYTES];
    const int32_t n = hg_js_data_name(i, name, NAME_MAX_BYTES);
    return std::string(name, static_cast<size_t>(n));
}

}  // namespace

void put_page_data_files(MemoryFiles* files) {
    const int32_t count = hg_js_data_count();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t size = hg_js_data_size(i);
        if (size == PAGE_MISSING) {
            continue;
        }
        // The missing case has already gone, so a negative size here means the page failed to read
        // the file.
        if (size < 0) {
            files->refuse(page_file_name(i), FileFault::Unreadable);
            continue;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        hg_js_data_copy(i, bytes.data());
        files->put(page_file_name(i), std::move(bytes));
    }
}

WebFiles::WebFiles() {
    put_page_data_files(&data_);
}

FileFault WebFiles::check_data_file(const char* name, size_t cap) {
    return data_.check_data_file(name, cap);
}

FileFault WebFiles::read_data_file(const char* name, size_t cap, std::vector<uint8_t>* bytes) {
    return data_.read_data_file(name, cap, bytes);
}

bool WebFiles::read_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) {
    // The minimum is taken before the cast, so even a huge max fits in int32_t.
    const auto limit = static_cast<int32_t>(std::min(max, SETTINGS_MAX_BYTES));
    bytes->resize(static_cast<size_t>(limit));
    const int32_t n = hg_js_settings_read(name, bytes->data(), limit);
    if (n < 0) {
        bytes->clear();
        return false;
    }
    // n is the stored length, which can exceed what was copied: with max 12 and 20 bytes stored, n
    // is 20 and 12 bytes are kept.
    bytes->resize(static_cast<size_t>(n < limit ? n : limit));
    return true;
}

bool WebFiles::write_settings(const char* name, std::vector<uint8_t> bytes,
                              const SettingsMerge& merge) {
    if (merge) {
        std::vector<uint8_t> stored;
        // The result is ignored because a failed read leaves stored empty, and merge then runs
        // with no earlier settings.
        read_settings(name, SETTINGS_MAX_BYTES, &stored);
        merge(stored, &bytes);
    }
    return write_beside_settings(name, bytes);
}

// The game goes on without what the storage refused, as it does with a settings file it
// cannot write; the player is told, since nothing else would show it.
bool WebFiles::write_beside_settings(const char* name, const std::vector<uint8_t>& bytes) {
    if (hg_js_settings_write(name, bytes.data(), static_cast<int32_t>(bytes.size())) != 0) {
        return true;
    }
    log_printf(
        "hoxen-glimp: this browser's storage is full or refuses this page: %s (%s) "
        "could not be kept",
        kept_in(name), name);
    return false;
}

bool WebFiles::remove_beside_settings(const char* name) {
    return hg_js_settings_remove(name) != 0;
}

bool WebFiles::read_beside_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) {
    bytes->clear();
    // Its length first, so that only a file within max is copied out of the storage.
    const int32_t n = hg_js_settings_read(name, nullptr, 0);
    if (n < 0 || static_cast<size_t>(n) > max) {
        return false;
    }
    bytes->resize(static_cast<size_t>(n));
    return hg_js_settings_read(name, bytes->data(), n) == n;
}

}  // namespace platform
