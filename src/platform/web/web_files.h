// The files of a run in the browser: the data files that came with the page, in memory,
// and the settings file in the browser's storage (localStorage), so that the settings
// survive a reload.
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
    bool write_settings(const char* name, const std::vector<uint8_t>& bytes) override;

  private:
    MemoryFiles data_;
};

}  // namespace platform
