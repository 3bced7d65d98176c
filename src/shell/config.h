// The settings file "quorl008.cfg": 12 bytes, little-endian, no header. Where it is read
// from and written to is the file service's (platform/files.h): on the desktop, the settings
// directory first and then the run directory, every write atomic.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/files.h"

struct CONFIGWORK;

constexpr const char* CONFIGFILE = "quorl008.cfg";
constexpr int CONFIG_BYTES = 12;
constexpr int32_t DEFAULT_D_MODE = 0;

// Reads the settings file into the record; without one, the defaults.
void read_config(CONFIGWORK* m_config, platform::Files& files);
// Writes the record. With keep_best, a better best lap that another game has written since
// this one read the file is kept (a run that reset the best lap gives keep_best false).
void write_config(const CONFIGWORK* m_config, platform::Files& files, bool keep_best);
// The merge of keep_best: the file's best lap replaces ours when it is a real lap and faster.
void keep_better_best(const std::vector<uint8_t>& on_disk, std::vector<uint8_t>* bytes);
// The best lap a settings file's bytes hold when it is a real lap; 0 for none (too short, or
// 0 or less: a lap takes time, so that is a damaged file, never a record).
int32_t real_best_lap(const std::vector<uint8_t>& bytes);

// The 12-byte image of the record, field by field.
void decode_config(CONFIGWORK* m_config, const uint8_t (&bytes)[CONFIG_BYTES]);
void encode_config(const CONFIGWORK* m_config, uint8_t (&bytes)[CONFIG_BYTES]);
