"""Checks where a screenshot shows the game's picture inside the game window.

usage: check_picture.py SHOT.png X Y W H K [PW PH]

X Y W H is the window's client area on the screen. The picture (PW x PH pixels of the
game's own, 320 x 240 unless given) must appear scaled by the whole factor K, centred in
the client area, whole, on black: every K x K square of it one colour, something other
than black in its first and last rows and columns, and nothing but black around it.
Prints what it found; exits 1 on the first thing that does not hold.
"""
import sys

import numpy as np
from PIL import Image


def main():
    shot = sys.argv[1]
    x, y, w, h, k = (int(v) for v in sys.argv[2:7])
    pw, ph = (int(v) for v in sys.argv[7:9]) if len(sys.argv) > 8 else (320, 240)
    screen = np.asarray(Image.open(shot).convert("RGB"), dtype=np.int32)
    client = screen[y:y + h, x:x + w]
    if client.shape[:2] != (h, w):
        sys.exit(f"the client area {w}x{h}+{x}+{y} is not wholly on the screen")
    px, py = (w - k * pw) // 2, (h - k * ph) // 2
    if px < 0 or py < 0:
        sys.exit(f"a picture scaled by {k} does not fit {w}x{h}")
    colour = client[:, :, 0] << 16 | client[:, :, 1] << 8 | client[:, :, 2]
    picture = colour[py:py + k * ph, px:px + k * pw]
    around = colour.copy()
    around[py:py + k * ph, px:px + k * pw] = 0
    if around.any():
        ys, xs = np.nonzero(around)
        sys.exit(f"not black around the picture at ({xs[0]}, {ys[0]}) of the client area")
    squares = picture.reshape(ph, k, pw, k)
    if not (squares == squares[:, :1, :, :1]).all():
        sys.exit(f"the picture is not made of {k} x {k} squares at ({px}, {py})")
    small = squares[:, 0, :, 0]
    for name, edge in (("top", small[0]), ("bottom", small[-1]), ("left", small[:, 0]),
                       ("right", small[:, -1])):
        if not edge.any():
            sys.exit(f"the picture's {name} edge is black: it is not shown whole")
    print(f"picture {pw}x{ph} scaled by {k} at ({px}, {py}) of {w}x{h}")


if __name__ == "__main__":
    main()
