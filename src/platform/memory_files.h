// The file service in memory: data files put in by name, the settings file as one value.
// The fuzzers and the unit tests run the game on it, so that no run touches the disk.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

class MemoryFiles final : public Files {
  public:
    // A data file with these contents.
    void put(const std::string& name, std::vector<uint8_t> bytes);
    // A data file that is there but refused, as a directory or an unreadable file is.
    void refuse(const std::string& name, FileFault fault);
    void remove(const std::string& name);

    FileFault check_data_file(const char* name, size_t cap) override;
    FileFault read_data_file(const char* name, size_t cap, std::vector<uint8_t>* bytes) override;
    bool read_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) override;
    bool write_settings(const char* name, std::vector<uint8_t> bytes,
                        const SettingsMerge& merge) override;
    bool write_beside_settings(const char* name, const std::vector<uint8_t>& bytes) override;
    bool remove_beside_settings(const char* name) override;
    bool read_beside_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) override;

    // The settings file: none until one is written or set here.
    std::optional<std::vector<uint8_t>> settings;
    // When false, every write of the settings fails and leaves them as they are.
    bool settings_writable = true;
    int settings_writes = 0;  // successful writes
    // The files beside the settings file, by name, and how many the storage can hold (a
    // new one beyond is not written, as in a browser's storage that is full).
    std::map<std::string, std::vector<uint8_t>, std::less<>> beside;
    size_t beside_room = SIZE_MAX;

  private:
    struct Entry {
        FileFault fault;
        std::vector<uint8_t> bytes;
    };
    // The fault the file name gives, with its entry when it can be read.
    FileFault find(const char* name, size_t cap, const Entry** entry) const;

    std::map<std::string, Entry, std::less<>> data_;
};

}  // namespace platform
