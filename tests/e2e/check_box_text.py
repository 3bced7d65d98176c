"""Checks that a screenshot of a message box shows its text in the game's glyphs.

usage: check_box_text.py SHOT.png X Y W H INK PAPER TEXT [INK PAPER TEXT ...]

X Y W H is the box window on the screen. Each line of TEXT, drawn in colour INK on PAPER
(hex RRGGBB), is rendered here from the font through src/platform/box/gen_glyphs.py, glyph after glyph
as the boxes place them, and must appear somewhere in the box pixel for pixel. Prints where
each line was found; exits 1 at the first one that is not there.
"""
import os
import sys

import numpy as np
from PIL import Image, ImageFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "platform", "box"))
import gen_glyphs  # noqa: E402


def channel_blend(ink, paper, coverage):
    # As the C++ integer arithmetic does it: the quotient truncated toward zero.
    d = (ink - paper) * coverage
    return paper + (abs(d) // 15) * (1 if d >= 0 else -1)


def blend(ink, paper, coverage):
    return tuple(channel_blend((ink >> s) & 255, (paper >> s) & 255, coverage) for s in (16, 8, 0))


def render_line(font, text, ink, paper):
    glyphs = [gen_glyphs.render(font, ch) for ch in text]
    pad = 8  # room for glyphs that reach out of the line's cell
    ascent, descent = font.getmetrics()
    width = sum(g[0] for g in glyphs) + 2 * pad
    image = np.zeros((ascent + descent + 2 * pad, width, 3), dtype=np.int32)
    image[:, :] = blend(ink, paper, 0)
    drawn = np.zeros(image.shape[:2], dtype=bool)
    x = pad
    for advance, left, top, w, h, rows in glyphs:
        for r, row in enumerate(rows):
            for c, digit in enumerate(row):
                coverage = int(digit, 16)
                if coverage:
                    image[pad + top + r, x + left + c] = blend(ink, paper, coverage)
                    drawn[pad + top + r, x + left + c] = True
        x += advance
    # The line is compared within the rectangle its glyphs cover.
    rows = np.nonzero(drawn.any(axis=1))[0]
    cols = np.nonzero(drawn.any(axis=0))[0]
    window = (slice(rows[0], rows[-1] + 1), slice(cols[0], cols[-1] + 1))
    return image[window], drawn[window]


def find(box, line, drawn):
    h, w = line.shape[:2]
    r0, c0 = map(int, np.argwhere(drawn)[0])
    first = line[r0, c0]
    hits = np.argwhere((box == first).all(axis=2))
    for y, x in hits:
        y, x = int(y) - r0, int(x) - c0
        if y < 0 or x < 0 or y + h > box.shape[0] or x + w > box.shape[1]:
            continue
        if (box[y:y + h, x:x + w] == line).all():
            return x, y
    return None


def main():
    shot = sys.argv[1]
    x, y, w, h = (int(v) for v in sys.argv[2:6])
    box = np.asarray(Image.open(shot).convert("RGB"), dtype=np.int32)[y:y + h, x:x + w]
    font = ImageFont.truetype(gen_glyphs.FONT, gen_glyphs.SIZE)
    specs = sys.argv[6:]
    for i in range(0, len(specs), 3):
        ink, paper, text = int(specs[i], 16), int(specs[i + 1], 16), specs[i + 2]
        line, drawn = render_line(font, text, ink, paper)
        at = find(box, line, drawn)
        if at is None:
            sys.exit(f"not in the box: {text!r}")
        print(f"{text!r} at {at}")


if __name__ == "__main__":
    main()
