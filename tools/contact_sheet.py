#!/usr/bin/env python3
"""Shows every stored picture through the game palette on one contact sheet.

    tools/contact_sheet.py OUTPUT_DIR [ASSETS_DIR]

Writes OUTPUT_DIR/contact_sheet.png (pictures; the see-through key colour as a grey
checkerboard) and OUTPUT_DIR/palette.png (the 256 palette entries as the game shows them).
"""

import os
import struct
import sys

try:
    import numpy as np
    from PIL import Image, ImageDraw
except ImportError:
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

ORDER = ["map_tx", "back_face", "title_key", "title_m", "title_m2", "open", "message",
         "about", "icon", "number32", "number16_1", "number16_2", "besttime", "powerb", "dumy"]


def read_bmp(path):
    """(indices as rows top-first, colour table as N x 3 RGB) of an 8- or 4-bit .bmp."""
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise ValueError(path + ": not a .bmp file")
    off = struct.unpack_from("<I", data, 10)[0]
    _, w, h, _, bits, comp = struct.unpack_from("<IiiHHI", data, 14)
    used = struct.unpack_from("<I", data, 46)[0] or (1 << bits)
    if comp != 0 or bits not in (4, 8):
        raise ValueError(path + ": unsupported format")
    ct = np.frombuffer(data, np.uint8, used * 4, 54).reshape(-1, 4)[:, 2::-1].astype(int)
    stride = ((w * bits + 31) // 32) * 4
    rows = []
    for y in range(abs(h)):
        row = np.frombuffer(data, np.uint8, stride, off + y * stride)
        if bits == 4:
            row = np.stack([row >> 4, row & 15], 1).ravel()
        rows.append(row[:w])
    idx = np.array(rows)
    return (idx[::-1] if h > 0 else idx), ct


def game_palette(ct):
    """The palette as the game builds it: game colours with red raised by one."""
    pal = ct.copy()
    pal[10:246, 0] = (pal[10:246, 0] + 1) % 256
    return pal


def render(idx, pal, keyed):
    rgb = pal[idx].astype(np.uint8)
    if keyed:
        h, w = idx.shape
        yy, xx = np.mgrid[0:h, 0:w]
        board = np.where(((yy // 4 + xx // 4) % 2)[..., None] == 0, 70, 100).astype(np.uint8)
        rgb = np.where((idx == 0)[..., None], board, rgb)
    return Image.fromarray(rgb)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out_dir = argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    assets = argv[2] if len(argv) > 2 else os.path.join(here, "..", "assets")
    os.makedirs(out_dir, exist_ok=True)
    _, dumy_ct = read_bmp(os.path.join(assets, "dumy.bmp"))
    pal = game_palette(dumy_ct)
    tiles = []
    for name in ORDER:
        idx, ct = read_bmp(os.path.join(assets, name + ".bmp"))
        if name == "about":
            img = render(idx, ct, False)
        else:
            img = render(idx, pal, name not in ("back_face", "open", "dumy", "about"))
        scale = 1 if img.width >= 240 else 4 if img.width < 50 else 2
        img = img.resize((img.width * scale, img.height * scale), Image.NEAREST)
        tiles.append((f"{name} {idx.shape[1]}x{idx.shape[0]}", img))
    width = 1460
    x = y = 10
    row_h = 0
    placed = []
    for label, img in tiles:
        if x + img.width > width - 10:
            x, y, row_h = 10, y + row_h + 24, 0
        placed.append((label, img, x, y))
        x += img.width + 14
        row_h = max(row_h, img.height)
    sheet = Image.new("RGB", (width, y + row_h + 30), (24, 24, 28))
    draw = ImageDraw.Draw(sheet)
    for label, img, px, py in placed:
        sheet.paste(img, (px, py + 14))
        draw.text((px, py), label, fill=(230, 230, 230))
    sheet.save(os.path.join(out_dir, "contact_sheet.png"))
    swatches = Image.new("RGB", (16 * 24, 16 * 24))
    d = ImageDraw.Draw(swatches)
    for i in range(256):
        d.rectangle([(i % 16) * 24, (i // 16) * 24, (i % 16) * 24 + 23, (i // 16) * 24 + 23],
                    fill=tuple(int(c) for c in pal[i]))
    swatches.save(os.path.join(out_dir, "palette.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
