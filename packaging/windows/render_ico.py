#!/usr/bin/env python3
"""Renders the Windows icon file of the program from the window icon.

    render_ico.py ICON.bmp OUT.ico SIZE...

writes one .ico holding the icon at every SIZE, each as a PNG image (as Windows Vista and
later read them), rendered as render_icons.py renders the desktop's: an area average in
premultiplied alpha of the packed 8-bit .bmp whose colour index 0 is transparent. Only the
standard library is used; the output depends on nothing but the input.
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import render_icons  # noqa: E402


def png_of(size, raw):
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + render_icons.chunk(b"IHDR", header) +
            render_icons.chunk(b"IDAT", zlib.compress(raw, 9)) + render_icons.chunk(b"IEND", b""))


def main(argv):
    if len(argv) < 4:
        render_icons.fail("usage: render_ico.py ICON.bmp OUT.ico SIZE...")
    w, h, pixels = render_icons.read_bmp8(argv[1])
    sizes = [int(a) for a in argv[3:]]
    images = [png_of(s, render_icons.to_bytes(render_icons.resample(w, h, pixels, s)))
              for s in sizes]
    # ICONDIR, then one 16-byte entry per image (256 is written as 0), then the images.
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        side = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    out += b"".join(images)
    tmp = argv[2] + ".tmp"
    with open(tmp, "wb") as f:
        f.write(out)
    os.replace(tmp, argv[2])


if __name__ == "__main__":
    main(sys.argv)
