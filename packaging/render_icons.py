#!/usr/bin/env python3
"""Renders the hicolor PNG icons of the desktop entry from the window icon.

    render_icons.py ICON.bmp OUT_DIR SIZE...

writes OUT_DIR/SIZExSIZE/hoxen-glimp.png for every SIZE. The icon is a packed 8-bit
.bmp whose colour index 0 is transparent. Each size is an area average of the picture
in premultiplied alpha, so no black from the transparent index bleeds into the edges.
Only the standard library is used; the output depends on nothing but the input.
"""

import os
import struct
import sys
import zlib


def fail(msg):
    sys.exit("render_icons.py: " + msg)


def read_bmp8(path):
    """Returns (width, height, rows of RGBA tuples, top row first)."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[0:2] != b"BM":
        fail(path + ": not a .bmp file")
    (off,) = struct.unpack_from("<I", data, 10)
    size, w, h, planes, bits, comp = struct.unpack_from("<IiiHHI", data, 14)
    (used,) = struct.unpack_from("<I", data, 46)
    if size < 40 or planes != 1 or bits != 8 or comp != 0 or w <= 0 or h == 0:
        fail(path + ": not an uncompressed 8-bit .bmp")
    colours = used if 0 < used <= 256 else 256
    table_at = 14 + size
    if table_at + 4 * colours > len(data):
        fail(path + ": colour table cut short")
    table = []
    for i in range(colours):
        b, g, r = data[table_at + 4 * i : table_at + 4 * i + 3]
        table.append((r, g, b, 0 if i == 0 else 255))
    stride = (w + 3) & ~3
    rows = abs(h)
    if off + stride * rows > len(data):
        fail(path + ": pixels cut short")
    pixels = []
    for y in range(rows):
        stored = rows - 1 - y if h > 0 else y
        start = off + stored * stride
        row = []
        for x in range(w):
            i = data[start + x]
            row.append(table[i] if i < colours else (0, 0, 0, 255))
        pixels.append(row)
    return w, rows, pixels


def spans(src, dst):
    """For each destination pixel, the (source pixel, weight) pairs of its area."""
    scale = src / dst
    out = []
    for i in range(dst):
        lo, hi = i * scale, (i + 1) * scale
        part = []
        j = int(lo)
        while j < hi and j < src:
            cover = min(hi, j + 1) - max(lo, j)
            if cover > 0:
                part.append((j, cover / scale))
            j += 1
        out.append(part)
    return out


def resample(w, h, pixels, size):
    """Area average to size x size, in premultiplied alpha; returns RGBA rows of floats."""
    pre = [[(r * a, g * a, b * a, a) for r, g, b, a in row] for row in pixels]
    across = spans(w, size)
    rows = []
    for row in pre:
        out = []
        for part in across:
            acc = [0.0, 0.0, 0.0, 0.0]
            for j, k in part:
                p = row[j]
                for c in range(4):
                    acc[c] += p[c] * k
            out.append(acc)
        rows.append(out)
    result = []
    for part in spans(h, size):
        out = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for j, k in part:
                p = rows[j][x]
                for c in range(4):
                    acc[c] += p[c] * k
            out.append(acc)
        result.append(out)
    return result


def to_bytes(rows):
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter type None
        for r, g, b, a in row:
            if a <= 0:
                raw += b"\0\0\0\0"
                continue
            raw += bytes(min(255, int(v / a + 0.5)) for v in (r, g, b))
            raw.append(min(255, int(a + 0.5)))
    return bytes(raw)


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def write_png(path, size, raw):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


def main(argv):
    if len(argv) < 4:
        fail("usage: render_icons.py ICON.bmp OUT_DIR SIZE...")
    w, h, pixels = read_bmp8(argv[1])
    for arg in argv[3:]:
        size = int(arg)
        folder = os.path.join(argv[2], "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "hoxen-glimp.png"), size,
                  to_bytes(resample(w, h, pixels, size)))


if __name__ == "__main__":
    main(sys.argv)
