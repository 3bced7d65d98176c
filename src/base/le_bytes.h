// Little-endian fields of the game's files, read and written byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint16_t read_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by 24
// would run into the sign bit.
inline uint32_t read_le32u(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Same 32 bits taken as signed: FF FF FF FF gives -1.
inline int32_t read_le32(const uint8_t* p) {
    return static_cast<int32_t>(read_le32u(p));
}

inline void write_le16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void write_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Appends the low `bytes` bytes of v, the lowest first.
inline void append_le(std::vector<uint8_t>* out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// Reads little-endian fields and varints from a run of bytes, front to back: a read that
// would pass the end fails and takes nothing.
class ByteReader {
  public:
    ByteReader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    explicit ByteReader(const std::vector<uint8_t>& bytes)
        : ByteReader(bytes.data(), bytes.size()) {}

    // The next n bytes, or nullptr where fewer are left.
    const uint8_t* take(size_t n) {
        if (n > n_ - at_) {
            return nullptr;
        }
        const uint8_t* p = p_ + at_;
        at_ += n;
        return p;
    }
    // An unsigned field of n bytes (at most eight), the lowest first.
    bool le(uint64_t* v, int n) {
        const uint8_t* p = take(static_cast<size_t>(n));
        if (p == nullptr) {
            return false;
        }
        *v = 0;
        for (int i = 0; i < n; ++i) {
            *v |= static_cast<uint64_t>(p[i]) << (8 * i);
        }
        return true;
    }
    bool byte(uint8_t* b) {
        const uint8_t* p = take(1);
        if (p != nullptr) {
            *b = *p;
        }
        return p != nullptr;
    }
    bool bytes(std::vector<uint8_t>* out, size_t n) {
        const uint8_t* p = take(n);
        if (p != nullptr) {
            out->assign(p, p + n);
        }
        return p != nullptr;
    }
    // Seven bits to a byte, the lowest first, the top bit set on every byte but the last;
    // at most ten bytes.
    bool varint(uint64_t* v) {
        const size_t start = at_;
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const uint8_t* b = take(1);
            if (b == nullptr) {
                break;
            }
            value |= static_cast<uint64_t>(*b & 0x7F) << shift;
            if ((*b & 0x80) == 0) {
                *v = value;
                return true;
            }
        }
        at_ = start;
        return false;
    }

    size_t at() const { return at_; }
    size_t left() const { return n_ - at_; }
    bool at_end() const { return at_ == n_; }
    const uint8_t* rest() const { return p_ + at_; }

  private:
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
};
