// The files of a run in the browser: the data files that came with the page, in memory,
// and the settings file in the browser's storage (localStorage), so that the settings
// survive a reload. The page runs one game at a time, and the browser's storage changes
// only between two of its calls: a write merges with what another tab may have left.
#pragma once

#include "platform/memory_files.h"

namespace platform {

// Puts the data files the page brought into files: each under its name, or refused when
// the page could not read it; a file the page has not found is left out.
void put_page_data_files(MemoryFiles* files);

class WebFiles final : public Files {
  public:
    WebFiles();

    FileFault check_data_file(const char* name, size_t cap) override;
    FileFault read_data_file(const char* name, size_t cap, std::vector<uint8_t>* bytes) override;
    bool read_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) override;
    bool write_settings(const char* name, std::vector<uint8_t> bytes,
                        const SettingsMerge& merge) override;
    // Files beside the settings file are kept in the same storage, each under its name.
    bool write_beside_settings(const char* name, const std::vector<uint8_t>& bytes) override;
    bool remove_beside_settings(const char* name) override;
    bool read_beside_settings(const char* name, size_t max, std::vector<uint8_t>* bytes) override;

  private:
    MemoryFiles data_;
};

}  // namespace platform
