// The settings file "quorl008.cfg": 12 bytes, little-endian, no header.
//
// It is read from the settings directory, else from the current directory; it is written
// to the current directory, else to the settings directory. When a copy exists in the
// settings directory, that copy is written too (first), so that the next start, which
// reads it first, never sees a stale best lap. Every write is atomic: a temporary file in
// the same directory, then a rename.
#pragma once

#include <cstdint>
#include <string>

struct CONFIGWORK;

constexpr const char* CONFIGFILE = "quorl008.cfg";
constexpr int CONFIG_BYTES = 12;
constexpr int32_t DEFAULT_D_MODE = 0;

// settings_dir: the directory playing the Windows directory's role, or "" for none.
void read_config(CONFIGWORK* m_config, const std::string& settings_dir);
void write_config(const CONFIGWORK* m_config, const std::string& settings_dir);

// The 12-byte image of the record, field by field.
void decode_config(CONFIGWORK* m_config, const uint8_t (&bytes)[CONFIG_BYTES]);
void encode_config(const CONFIGWORK* m_config, uint8_t (&bytes)[CONFIG_BYTES]);
