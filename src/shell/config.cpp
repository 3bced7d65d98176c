#include "shell/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "le_bytes.h"
#include "race/timer.h"
#include "shell/game.h"

namespace {

std::string settings_path(const std::string& settings_dir) {
    if (settings_dir.empty()) {
        return {};
    }
    // A directory given with a trailing separator gets no second one.
    if (settings_dir.back() == '/') {
        return settings_dir + CONFIGFILE;
    }
    return settings_dir + "/" + CONFIGFILE;
}

// Reads up to 12 bytes of path into the record; false if it cannot be opened. A short
// file fills only the bytes it has: the rest of the record stays as it was (zero).
bool read_from(const std::string& path, CONFIGWORK* m_config) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    uint8_t bytes[CONFIG_BYTES];
    encode_config(m_config, bytes);
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    close(fd);
    decode_config(m_config, bytes);
    return true;
}

bool write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) {
            continue;
        }
        if (w <= 0) {
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Writes the 12 bytes to path through a temporary file in the same directory and a
// rename, so that a reader sees either the old or the new file, never a torn one.
bool write_atomically(const std::string& path, const uint8_t (&bytes)[CONFIG_BYTES]) {
    std::string tmp = path + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) {
        return false;
    }
    const bool ok = fchmod(fd, 0644) == 0 && write_all(fd, bytes, sizeof bytes) && fsync(fd) == 0;
    if (close(fd) != 0 || !ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool make_dirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            const std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

bool write_to_settings_dir(const std::string& settings_dir, const uint8_t (&bytes)[CONFIG_BYTES]) {
    if (settings_dir.empty() || !make_dirs(settings_dir)) {
        return false;
    }
    return write_atomically(settings_path(settings_dir), bytes);
}

}  // namespace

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

void read_config(CONFIGWORK* m_config, const std::string& settings_dir) {
    const std::string in_settings = settings_path(settings_dir);
    if (!(!in_settings.empty() && read_from(in_settings, m_config)) &&
        !read_from(CONFIGFILE, m_config)) {
        m_config->f_snd = 1;
        m_config->d_mode = DEFAULT_D_MODE;
        m_config->best = NO_BEST_LAP;
    }
    // The display table has six rows; any other value would index past it.
    if (m_config->d_mode < 0 || m_config->d_mode >= DISP_MODES) {
        m_config->d_mode = DEFAULT_D_MODE;
    }
}

void write_config(const CONFIGWORK* m_config, const std::string& settings_dir) {
    uint8_t bytes[CONFIG_BYTES];
    encode_config(m_config, bytes);
    const std::string in_settings = settings_path(settings_dir);
    const bool settings_copy_exists =
        !in_settings.empty() && access(in_settings.c_str(), F_OK) == 0;
    if (settings_copy_exists) {
        write_atomically(in_settings, bytes);
    }
    if (!write_atomically(CONFIGFILE, bytes) && !settings_copy_exists) {
        write_to_settings_dir(settings_dir, bytes);
    }
}
