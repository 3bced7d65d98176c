/*
 * Holds data files in a map whose entries carry either bytes or a fault. Checking and reading both
 * go through find, so they agree on the outcome for the same name and cap. The settings and the
 * files beside them are separate public members that a test can set directly; settings_writable
 * gates the writes and removals there, not the reads.
 */
#include "platform/memory_files.h"

#include <algorithm>

namespace platform {

void MemoryFiles::put(const std::string& name, std::vector<uint8_t> bytes) {
    data_[name] = {FileFault::None, std::move(bytes)};
}

void MemoryFiles::refuse(const std::string& name, FileFault fault) {
    // Replaces any contents put earlier; a later put under the same name makes the file readable
    // again.
    data_[name] = {fault, {}};
}

void MemoryFiles::remove(const std::string& name) {
    data_.erase(name);
}

// A stored fault wins over the size check, and a file of exactly cap bytes still passes. *entry is
// set only when the result is None.
FileFault MemoryFiles::find(const char* name, size_t cap, const Entry** entry) const {
    const auto it = data_.find(name);
    if (it == data_.end()) {
        return FileFault::Missing;
    }
    if (it->second.fault != FileFault::None) {
        return it->second.fault;
    }
    if (it->second.bytes.size() > cap) {
        return FileFault::TooLarge;
    }
    *entry = &it->second;
    return FileFault::None;
}

FileFault MemoryFiles::check_data_file(const char* name, size_t cap) {
    const Entry* entry = nullptr;
    const FileFault fault = find(name, cap, &entry);
    report_refusal(name, fault, cap);
    return fault;
}

FileFault MemoryFiles::read_data_file(const char* name, size_t cap, std::vector<uint8_t>* bytes) {
    bytes->clear();
    const Entry* entry = nullptr;
    const FileFault fault = find(name, cap, &entry);
    report_refusal(name, fault, cap);
    if (fault == FileFault::None) {
        *bytes = entry->bytes;
    }
    return fault;
}

bool MemoryFiles::read_settings(const char* /*name*/, size_t max, std::vector<uint8_t>* bytes) {
    if (!settings) {
        return false;
    }
    // Settings longer than max are cut, not refused: 10 bytes with max 4 give the first 4 and
    // true. read_beside_settings refuses such a file instead.
    bytes->assign(settings->begin(), settings->begin() + std::min(max, settings->size()));
    return true;
}

bool MemoryFiles::write_settings(const char* /*name*/, std::vector<uint8_t> bytes,
                                 const SettingsMerge& merge) {
    if (!settings_writable) {
        return false;
    }
    // The merge must run before the assignment below, since it gets the stored settings (empty if
    // there are none) and may change the new bytes.
    if (merge) {
        merge(settings.value_or(std::vector<uint8_t>()), &bytes);
    }
    settings = std::move(bytes);
    ++settings_writes;
    return true;
}

bool MemoryFiles::write_beside_settings(const char* name, const std::vector<uint8_t>& bytes) {
    // A full store refuses only new names: with beside_room at 2 and two files kept, either can be
    // overwritten but a third is not added.
    if (!settings_writable || (!beside.contains(name) && beside.size() >= beside_room)) {
        return false;
    }
    beside[name] = bytes;
    return true;
}

bool MemoryFiles::remove_beside_settings(const char* name) {
    return settings_writable && beside.erase(name) > 0;
}

bool MemoryFiles::read_beside_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) {
    const auto it = beside.find(name);
    if (it == beside.end() || it->second.size() > max) {
        bytes->clear();
        return false;
    }
    *bytes = it->second;
    return true;
}

}  // namespace platform
