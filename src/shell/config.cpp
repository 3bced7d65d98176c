/*
 * Moves the settings record to and from its 12 stored bytes. read_config lays the file over the
 * record's present bytes, or sets defaults when the read fails, then forces the display row into
 * range. write_config encodes the record and can hand keep_better_best to the file service, a
 * merge that works on the encoded bytes and takes its lap from real_best_lap.
 */
#include "shell/config.h"

#include <algorithm>
#include <vector>

#include "base/le_bytes.h"
#include "race/timer.h"
#include "shell/game.h"

void decode_config(CONFIGWORK* m_config, const uint8_t (&bytes)[CONFIG_BYTES]) {
    m_config->f_snd = static_cast<int16_t>(read_le16(bytes));
    m_config->padding[0] = bytes[2];
    m_config->padding[1] = bytes[3];
    m_config->d_mode = read_le32(bytes + 4);
    m_config->best = read_le32(bytes + 8);
}

void encode_config(const CONFIGWORK* m_config, uint8_t (&bytes)[CONFIG_BYTES]) {
    write_le16(bytes, static_cast<uint16_t>(m_config->f_snd));
    bytes[2] = m_config->padding[0];
    bytes[3] = m_config->padding[1];
    write_le32(bytes + 4, static_cast<uint32_t>(m_config->d_mode));
    write_le32(bytes + 8, static_cast<uint32_t>(m_config->best));
}

void read_config(CONFIGWORK* m_config, platform::Files& files) {
    std::vector<uint8_t> file;
    if (files.read_settings(CONFIGFILE, CONFIG_BYTES, &file)) {
        // A short file fills only the bytes it has: the rest of the record stays as it was.
        uint8_t bytes[CONFIG_BYTES];
        encode_config(m_config, bytes);
        // A 6-byte file replaces f_snd, the padding and the low two bytes of d_mode; a longer one
        // is cut at 12 bytes.
        std::copy_n(file.begin(), std::min(file.size(), sizeof bytes), bytes);
        decode_config(m_config, bytes);
    } else {
        // The padding has no default and stays as the caller had it.
        m_config->f_snd = 1;
        m_config->d_mode = DEFAULT_D_MODE;
        m_config->best = NO_BEST_LAP;
    }
    // The display table has six rows; any other value would index past it.
    if (m_config->d_mode < 0 || m_config->d_mode >= DISP_MODES) {
        m_config->d_mode = DEFAULT_D_MODE;
    }
}

int32_t real_best_lap(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < CONFIG_BYTES) {
        return 0;
    }
    const int32_t best = read_le32(bytes.data() + 8);
    return best > 0 ? best : 0;
}

// Nothing but the four bytes at offset 8 can change: 5000 on disk against our 6000 writes 5000,
// while 0 or a short file on disk leaves ours alone.
void keep_better_best(const std::vector<uint8_t>& on_disk, std::vector<uint8_t>* bytes) {
    if (bytes->size() < CONFIG_BYTES) {
        return;
    }
    const int32_t theirs = real_best_lap(on_disk);
    if (theirs > 0 && theirs < read_le32(bytes->data() + 8)) {
        write_le32(bytes->data() + 8, static_cast<uint32_t>(theirs));
    }
}

void write_config(const CONFIGWORK* m_config, platform::Files& files, bool keep_best) {
    uint8_t bytes[CONFIG_BYTES];
    encode_config(m_config, bytes);
    platform::SettingsMerge merge;
    // Without keep_best no merge function is set, so a lap that was reset is not brought back by
    // keep_better_best.
    if (keep_best) {
        merge = keep_better_best;
    }
    files.write_settings(CONFIGFILE, std::vector<uint8_t>(bytes, bytes + CONFIG_BYTES), merge);
}
