#!/usr/bin/env python3
"""Draws every picture of the game and writes them as Windows .bmp files.

    tools/gen_images.py [OUTPUT_DIR]      (default: assets/ beside this directory)

Everything is made from code: shapes, gradients, hashed noise, and lettering rendered
from the DejaVu fonts of Debian's fonts-dejavu-core. The output is byte-for-byte the same
on every run (no time stamps, no random state).

Pictures are built as arrays in picture coordinates (row 0 at the top, as shown on the
screen) of palette indices; the writer stores the rows bottom-up, as .bmp files do.
"""

import os
import struct
import sys

try:
    import numpy as np
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    # Debian's python3-pil and python3-numpy belong to the system interpreter.
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SANS_BOLD = "DejaVuSans-Bold.ttf"
SANS_BOLD_OBLIQUE = "DejaVuSans-BoldOblique.ttf"
COND_BOLD = "DejaVuSansCondensed-Bold.ttf"
COND_BOLD_OBLIQUE = "DejaVuSansCondensed-BoldOblique.ttf"
SANS = "DejaVuSans.ttf"

# ---------------------------------------------------------------------------- palette

# The display's static colours (indices 0..9 and 246..255) as every colour table holds them.
STATIC = {
    0: (0, 0, 0), 1: (191, 0, 0), 2: (0, 191, 0), 3: (191, 191, 0), 4: (0, 0, 191),
    5: (191, 0, 191), 6: (0, 191, 191), 7: (192, 192, 192), 8: (192, 220, 192),
    9: (164, 200, 240), 246: (255, 251, 240), 247: (160, 160, 164), 248: (128, 128, 128),
    249: (255, 0, 0), 250: (0, 255, 0), 251: (255, 255, 0), 252: (0, 0, 255),
    253: (255, 0, 255), 254: (0, 255, 255), 255: (255, 255, 255),
}
# Static indices the pictures may use as colours of their own (0 is also the see-through key).
ALLOWED_STATIC = (0, 1, 2, 3, 8, 246, 247, 248, 249, 250, 251)

# The opening's fade ramp, cream (240) to near black (245), exactly as stored.
FADE_STORED = [(242, 232, 218), (220, 190, 152), (201, 155, 95), (127, 91, 43),
               (80, 57, 28), (27, 19, 9)]

# The game colours 10..239: ramps from dark to light, as the player sees them.
RAMP_KEYS = [
    ("stone", 16, [(20, 18, 17), (62, 57, 52), (112, 104, 94), (168, 160, 146),
                   (214, 206, 190), (242, 236, 224)]),
    ("steel", 20, [(8, 11, 18), (30, 38, 52), (68, 80, 98), (116, 130, 150),
                   (172, 186, 204), (222, 232, 244), (250, 252, 255)]),
    ("teal", 18, [(2, 14, 18), (4, 44, 52), (8, 88, 96), (22, 136, 138), (80, 196, 186),
                  (190, 250, 236)]),
    ("amber", 20, [(26, 8, 0), (88, 30, 0), (166, 70, 0), (236, 134, 10), (255, 196, 64),
                   (255, 236, 170), (255, 252, 236)]),
    ("speed", 16, [(0, 190, 50), (110, 225, 0), (250, 230, 0), (255, 140, 0),
                   (232, 24, 12)]),
    ("space", 24, [(0, 0, 6), (5, 8, 30), (12, 22, 66), (26, 48, 118), (54, 94, 182),
                   (120, 170, 236), (210, 232, 255)]),
    ("violet", 20, [(6, 0, 16), (30, 6, 60), (70, 20, 118), (124, 50, 178), (190, 112, 226),
                    (246, 208, 255)]),
    ("crimson", 14, [(26, 0, 2), (96, 6, 10), (182, 18, 20), (250, 66, 46), (255, 164, 136),
                     (255, 232, 222)]),
    ("ice", 12, [(118, 134, 156), (176, 194, 216), (222, 234, 248), (255, 255, 255)]),
    ("gold", 14, [(40, 24, 0), (112, 74, 8), (190, 138, 28), (244, 204, 70),
                  (255, 238, 156), (255, 254, 232)]),
    ("cyan", 16, [(0, 8, 24), (0, 48, 96), (0, 116, 184), (28, 186, 250), (148, 232, 255),
                  (240, 255, 255)]),
    ("rose", 16, [(18, 0, 10), (66, 8, 42), (134, 26, 86), (208, 66, 136), (250, 146, 196),
                  (255, 224, 238)]),
    ("deep", 16, [(3, 3, 6), (9, 9, 16), (18, 19, 30), (34, 36, 52), (60, 62, 80)]),
    ("green", 8, [(0, 22, 8), (0, 76, 30), (18, 164, 66), (120, 252, 150)]),
]


def interpolate(keys, n):
    keys = np.array(keys, float)
    t = np.linspace(0.0, len(keys) - 1, n)
    i = np.minimum(t.astype(int), len(keys) - 2)
    f = (t - i)[:, None]
    return np.rint(keys[i] * (1 - f) + keys[i + 1] * f).astype(int)


def build_palette():
    """The game palette as seen (PAL) and the colour table as stored (TABLE)."""
    pal = np.zeros((256, 3), int)
    ramps = {}
    at = 10
    for name, n, keys in RAMP_KEYS:
        pal[at:at + n] = interpolate(keys, n)
        ramps[name] = np.arange(at, at + n)
        at += n
    assert at == 240
    table = [(0, 0, 0)] * 256
    for i in range(10, 240):
        r, g, b = pal[i]
        table[i] = ((int(r) - 1) % 256, int(g), int(b))  # the game raises red by one
    for k, c in enumerate(FADE_STORED):
        table[240 + k] = c
        pal[240 + k] = ((c[0] + 1) % 256, c[1], c[2])
    ramps["fade"] = np.array([245, 244, 243, 242, 241, 240])
    for i, c in STATIC.items():
        table[i] = c
        pal[i] = c
    return pal, table, ramps


PAL, TABLE, RAMP = build_palette()
KEY = 0
OUTLINE = int(RAMP["deep"][1])

# ---------------------------------------------------------------------------- helpers

BAYER4 = (np.array([[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]) + 0.5) / 16 - 0.5


def bayer(h, w):
    return BAYER4[np.arange(h)[:, None] % 4, np.arange(w)[None, :] % 4]


def grid(h, w):
    yy, xx = np.mgrid[0:h, 0:w]
    return yy.astype(float), xx.astype(float)


def hash01(ix, iy, seed):
    """Deterministic hash of integer lattice points to 0..1."""
    h = (ix.astype(np.uint64) * np.uint64(374761393) + iy.astype(np.uint64) * np.uint64(668265263)
         + np.uint64(seed * 2246822519 % 4294967296)) & np.uint64(0xFFFFFFFF)
    h = ((h ^ (h >> np.uint64(13))) * np.uint64(1274126177)) & np.uint64(0xFFFFFFFF)
    h = h ^ (h >> np.uint64(16))
    return (h & np.uint64(0xFFFF)).astype(float) / 65535.0


def value_noise(h, w, cx, cy, seed, wrap_y=None, wrap_x=None):
    """Smooth noise with lattice cells cx x cy; periodic in y (x) with period wrap_y (wrap_x)."""
    yy, xx = grid(h, w)
    gx, gy = xx / cx, yy / cy
    ix, iy = np.floor(gx).astype(np.int64), np.floor(gy).astype(np.int64)
    fx, fy = gx - ix, gy - iy
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def lat(ax, ay):
        if wrap_x:
            ax = ax % (wrap_x // cx)
        if wrap_y:
            ay = ay % (wrap_y // cy)
        return hash01(ax, ay, seed)

    a, b = lat(ix, iy), lat(ix + 1, iy)
    c, d = lat(ix, iy + 1), lat(ix + 1, iy + 1)
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def fbm(h, w, cx, cy, seed, octaves=4, wrap_y=None, wrap_x=None):
    total, amp, norm = np.zeros((h, w)), 1.0, 0.0
    for o in range(octaves):
        total += amp * value_noise(h, w, max(1, cx >> o), max(1, cy >> o), seed + 17 * o,
                                   wrap_y, wrap_x)
        norm += amp
        amp *= 0.5
    return total / norm


def shade_index(shade, ramp, dither=0.6):
    """Picks ramp entries for shades 0..1 with ordered dithering."""
    idx = RAMP[ramp]
    h, w = shade.shape
    v = np.clip(shade, 0, 1) * (len(idx) - 1) + bayer(h, w) * dither
    return idx[np.clip(np.rint(v), 0, len(idx) - 1).astype(int)]


def nearest(rgb, ramps, extra=(), dither=8.0):
    """Nearest palette colour among the given ramps, with ordered dithering."""
    cand = np.concatenate([RAMP[r] for r in ramps] + [np.array(extra, int)]).astype(int)
    cols = PAL[cand].astype(float)
    h, w, _ = rgb.shape
    x = (rgb + (bayer(h, w) * dither)[..., None]).reshape(-1, 3)
    wgt = np.array([0.30, 0.59, 0.11]) * 3
    out = np.empty(len(x), np.uint8)
    for s in range(0, len(x), 32768):
        d = (((x[s:s + 32768, None, :] - cols[None]) ** 2) * wgt).sum(-1)
        out[s:s + 32768] = cand[d.argmin(1)]
    return out.reshape(h, w)


def font(name, size):
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def ink(text, fontname, size=240, spacing=0):
    """High-resolution coverage image of a text, cropped to its ink."""
    f = font(fontname, size)
    if spacing:
        parts = [ink(ch, fontname, size) for ch in text]
        asc = [f.getbbox(ch)[1] for ch in text]
        top = min(asc)
        bottom = max(f.getbbox(ch)[3] for ch in text)
        width = sum(p.width for p in parts) + spacing * size // 100 * (len(parts) - 1)
        img = Image.new("L", (width, bottom - top))
        x = 0
        for p, a in zip(parts, asc):
            img.paste(p, (x, a - top))
            x += p.width + spacing * size // 100
        return img
    l, t, r, b = f.getbbox(text)
    img = Image.new("L", (r - l + 8, b - t + 8))
    ImageDraw.Draw(img).text((4 - l, 4 - t), text, font=f, fill=255)
    return img.crop(img.getbbox())


def fit(img, w, h):
    """Coverage (0..1) of a high-resolution image squeezed into w x h pixels."""
    return np.asarray(img.resize((w, h), Image.BOX), float) / 255.0


def place(canvas, cov, x, y):
    h, w = cov.shape
    canvas[y:y + h, x:x + w] = np.maximum(canvas[y:y + h, x:x + w], cov)


def shape_cov(w, h, draw, ss=4):
    """Coverage of shapes drawn by draw(ImageDraw, scale) at ss times the size."""
    img = Image.new("L", (w * ss, h * ss))
    draw(ImageDraw.Draw(img), ss)
    return fit(img, w, h)


def shift(mask, dy, dx, fill=False):
    out = np.full_like(mask, fill)
    h, w = mask.shape
    ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
    xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
    out[yd, xd] = mask[ys, xs]
    return out


def dilate(mask, r):
    out = mask.copy()
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if dx * dx + dy * dy <= r * r + r:
                out |= shift(mask, dy, dx)
    return out


def lettering(cov, ramp, profile, outline=2, outline_index=OUTLINE, bevel=0.18, glow=None,
              lower=None):
    """Index picture of letters: a vertical shade profile, bevelled edges and a dark rim.

    cov is the letters' coverage, profile(v) the shade for v = 0 at the top of the ink to
    1 at its bottom; lower = (ramp, v0) shades the part below v0 from another ramp. Pixels
    outside letters and rim are the key colour."""
    h, w = cov.shape
    inside = cov >= 0.5
    rows = np.where(inside.any(1))[0]
    top, bottom = (rows[0], rows[-1]) if len(rows) else (0, h - 1)
    yy, _ = grid(h, w)
    v = np.clip((yy - top) / max(1, bottom - top), 0, 1)
    shade = profile(v)
    lit = inside & ~shift(inside, 1, 1)
    dark = inside & ~shift(inside, -1, -1)
    shade = shade + bevel * lit - bevel * dark
    out = np.where(inside, shade_index(shade, ramp), KEY).astype(np.uint8)
    if lower is not None:
        below = inside & (v >= lower[1])
        out[below] = shade_index(shade, lower[0])[below]
    rim = dilate(inside, outline) & ~inside
    out[rim] = outline_index
    if glow is not None:
        halo = dilate(inside, outline + 1) & ~inside & ~rim
        out[halo] = glow
    return out


def chrome(v):
    """Sky-over-horizon shading of 1990s logo lettering."""
    return np.where(v < 0.52, 0.98 - 0.55 * v, 0.95 - 0.7 * (v - 0.52))


def warm(v):
    return 0.96 - 0.62 * v


# ---------------------------------------------------------------------------- .bmp files


def bmp8(idx):
    h, w = idx.shape
    stride = (w + 3) & ~3
    pad = b"\0" * (stride - w)
    pixels = b"".join(idx[y].astype(np.uint8).tobytes() + pad for y in range(h - 1, -1, -1))
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    ct = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in TABLE)
    off = 14 + 40 + len(ct)
    return struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off) + info + ct + pixels


def bmp4(idx, colours):
    h, w = idx.shape
    stride = ((w + 1) // 2 + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):
        r = idx[y].astype(np.uint8)
        packed = ((r[0::2] << 4) | r[1::2]).tobytes()
        rows.append(packed + b"\0" * (stride - len(packed)))
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    ct = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    off = 14 + 40 + len(ct)
    return struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off) + info + ct + pixels


# ---------------------------------------------------------------------------- DUMY


def make_dumy():
    """The palette carrier: six 2 x 2 swatches."""
    swatches = [RAMP["steel"][12], RAMP["teal"][11], RAMP["amber"][12], RAMP["speed"][0],
                RAMP["space"][14], RAMP["violet"][12]]
    out = np.zeros((2, 12), np.uint8)
    for k, c in enumerate(swatches):
        out[:, 2 * k:2 * k + 2] = c
    return out


# ---------------------------------------------------------------------------- BACK_FACE


def make_back_face():
    """Deep space behind the tunnel: horizontal bands of nebula over stars, 240 rows that
    repeat without a seam, stored twice."""
    h, w = 240, 320
    yy, xx = grid(h, w)
    ph = 2 * np.pi * yy / h
    band = (0.5 + 0.22 * np.sin(ph + 0.4) + 0.16 * np.sin(3 * ph + 1.3)
            + 0.12 * np.sin(7 * ph + 2.1))
    neb = fbm(h, w, 160, 40, 11, octaves=5, wrap_y=h, wrap_x=w)
    neb2 = fbm(h, w, 80, 24, 29, octaves=4, wrap_y=h, wrap_x=w)
    streak = fbm(h, w, 160, 5, 41, octaves=2, wrap_y=h, wrap_x=w)
    base = np.array([3, 6, 24], float)
    blue = np.array([30, 60, 150], float)
    violet = np.array([120, 40, 170], float)
    rose = np.array([200, 70, 140], float)
    t = np.clip(band * 0.7 + (neb - 0.5) * 1.1, 0, 1)[..., None]
    rgb = base * (1 - t) + blue * t
    v = np.clip((neb2 - 0.45) * 2.6 + (band - 0.55), 0, 1)[..., None] ** 1.5
    rgb = rgb * (1 - 0.8 * v) + violet * v * 0.9
    r = np.clip((neb - 0.62) * 4.0, 0, 1)[..., None] * np.clip(band - 0.3, 0, 1)[..., None]
    rgb = rgb + rose * r * 0.8
    # thin bright bands, like far light reflected along the tunnel
    for centre, colour, width in ((34, (110, 180, 255), 1.6), (118, (255, 170, 90), 1.2),
                                  (181, (170, 120, 255), 2.2)):
        d = np.minimum(np.abs(yy - centre), h - np.abs(yy - centre))
        line = np.exp(-(d / width) ** 2) * np.clip((streak - 0.35) * 2.2, 0, 1)
        rgb = rgb + np.array(colour, float) * line[..., None] * 0.75
    rgb = rgb * (0.8 + 0.4 * streak[..., None])
    # stars
    star = hash01(xx.astype(np.int64), yy.astype(np.int64), 5)
    bright = hash01(xx.astype(np.int64), yy.astype(np.int64), 6)
    s = (star > 0.9935).astype(float) * (0.45 + 0.55 * bright)
    rgb = rgb + (s * 255)[..., None] * np.array([0.9, 0.95, 1.0])
    big = (star > 0.99955)
    for y, x in zip(*np.nonzero(big)):
        for dy, dx, k in ((0, 0, 1.0), (-1, 0, 0.6), (1, 0, 0.6), (0, -1, 0.6), (0, 1, 0.6),
                          (-2, 0, 0.25), (2, 0, 0.25), (0, -2, 0.3), (0, 2, 0.3)):
            rgb[(y + dy) % h, (x + dx) % w] += 255 * k
    rgb = np.clip(rgb, 0, 255)
    idx = nearest(rgb, ["space", "violet", "rose", "ice", "cyan", "amber", "deep"], dither=7.0)
    return np.vstack([idx, idx])


# ---------------------------------------------------------------------------- MAP_TX tiles
#
# A tile lies over ten rings along the tunnel and a quarter of a side around it, so one
# pixel along the tunnel (a row) is about 2.4 times as long as one across (a column):
# borders running along rows are drawn about 2.4 times thinner than those along columns.


class Pic:
    """A picture painted in materials: each pixel a ramp and a shade, or a fixed index."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.ramp = np.full((h, w), "", object)
        self.shade = np.zeros((h, w))
        self.fixed = np.full((h, w), -1, int)
        self.fixed[:, :] = KEY

    def paint(self, mask, ramp, shade):
        self.ramp[mask] = ramp
        self.shade[mask] = (shade[mask] if isinstance(shade, np.ndarray) else shade)
        self.fixed[mask] = -1

    def put(self, mask, index):
        self.fixed[mask] = index

    def render(self, dither=0.6):
        out = self.fixed.copy()
        for r in set(self.ramp[self.fixed < 0].ravel()):
            m = (self.fixed < 0) & (self.ramp == r)
            out[m] = shade_index(self.shade, r, dither)[m]
        return out.astype(np.uint8)


def rect(h, w, x0, y0, x1, y1):
    yy, xx = grid(h, w)
    return (xx >= x0) & (xx < x1) & (yy >= y0) & (yy < y1)


def bevel_shade(h, w, x0, y0, x1, y1, bx, by, base, up=0.25, down=0.25):
    """Shade of a raised bevelled rectangle: light on its top and left rims, dark below."""
    yy, xx = grid(h, w)
    s = np.full((h, w), base)
    top = (yy - y0) < by
    left = (xx - x0) < bx
    bottom = (y1 - 1 - yy) < by
    right = (x1 - 1 - xx) < bx
    s = s + up * (top | left) - down * (bottom | right)
    return s


def frame_tile(seed, inner_ramp="teal"):
    """A steel frame 12 columns wide and 5 rows deep around an open (see-through) centre."""
    p = Pic(100, 100)
    h = w = 100
    yy, xx = grid(h, w)
    grain = fbm(h, w, 24, 6, seed, 3)
    everything = np.ones((h, w), bool)
    p.paint(everything, "steel", bevel_shade(h, w, 0, 0, 100, 100, 2, 1, 0.55) + 0.2 * (grain - 0.5))
    hole = rect(h, w, 12, 5, 88, 95)
    lip = rect(h, w, 10, 4, 90, 96) & ~hole
    p.paint(lip, inner_ramp, 0.35 + 0.3 * ((xx < 50) & (yy < 50)))
    p.put(hole, KEY)
    # rivets along the side rails
    for y in range(12, 100, 19):
        for x in (5, 94):
            d = ((xx - x) ** 2 + ((yy - y) * 2.4) ** 2)
            p.paint(d <= 4.5, "steel", np.full((h, w), 0.92))
            p.paint((d > 4.5) & (d <= 9) & (yy > y), "steel", np.full((h, w), 0.18))
    # amber marker lamps in the middle of the rails
    for x in (5, 94):
        lamp = (np.abs(xx - x) <= 2) & (np.abs(yy - 50) <= 4)
        p.paint(lamp, "amber", 0.55 + 0.45 * (1 - np.abs(yy - 50) / 5))
    return p.render()


def stone_tile():
    """Floor flagstones, courses of 50 x 20 blocks with dark joints."""
    h = w = 100
    yy, xx = grid(h, w)
    course = (yy // 20).astype(int)
    offset = np.where(course % 2 == 1, 25, 0)
    bx = ((xx + offset) % 100 // 50).astype(int)
    block_tone = hash01(bx + 7 * course, course, 3)
    fine = fbm(h, w, 16, 6, 21, 4)
    grit = hash01(xx.astype(np.int64), yy.astype(np.int64), 9)
    s = 0.42 + 0.22 * block_tone + 0.28 * (fine - 0.5) + 0.1 * (grit - 0.5)
    joint_x = ((xx + offset) % 50) < 2
    joint_y = (yy % 20) < 1
    lx = ((xx + offset) % 50) == 2
    ly = (yy % 20) == 1
    s = s + 0.12 * (lx | ly)
    crack = np.abs(fbm(h, w, 30, 12, 33, 3) - 0.5) < 0.012
    s = np.where(crack, s - 0.25, s)
    p = Pic(w, h)
    p.paint(np.ones((h, w), bool), "stone", s)
    p.paint(joint_x | joint_y, "deep", np.full((h, w), 0.45))
    return p.render()


def panel_tile():
    """Teal panels in a steel grid, two across and four along, some with lamps or vents."""
    h = w = 100
    yy, xx = grid(h, w)
    p = Pic(w, h)
    p.paint(np.ones((h, w), bool), "steel", 0.5 + 0.12 * (fbm(h, w, 20, 8, 4, 2) - 0.5))
    for row in range(4):
        for col in range(2):
            x0, y0 = col * 50 + 3, row * 25 + 2
            x1, y1 = x0 + 44, y0 + 21
            m = rect(h, w, x0, y0, x1, y1)
            tone = 0.4 + 0.12 * hash01(np.array([col]), np.array([row]), 8)[0]
            s = bevel_shade(h, w, x0, y0, x1, y1, 3, 1, tone, 0.22, 0.2)
            s = s + 0.1 * (fbm(h, w, 12, 5, 50 + row * 2 + col, 2) - 0.5)
            p.paint(m, "teal", s)
            kind = (row + 2 * col) % 4
            if kind == 1:  # vent slots
                for vy in range(y0 + 5, y1 - 4, 3):
                    slot = rect(h, w, x0 + 8, vy, x1 - 8, vy + 1)
                    p.paint(slot, "deep", np.full((h, w), 0.3))
            elif kind == 2:  # a status lamp
                lamp = rect(h, w, x0 + 30, y0 + 8, x0 + 38, y0 + 13)
                p.paint(lamp, "amber", 0.75 + 0.2 * rect(h, w, x0 + 31, y0 + 9, x0 + 34, y0 + 11))
            elif kind == 3:  # an inset plate
                plate = rect(h, w, x0 + 8, y0 + 6, x1 - 8, y1 - 6)
                p.paint(plate, "teal", bevel_shade(h, w, x0 + 8, y0 + 6, x1 - 8, y1 - 6, 2, 1,
                                                   0.3, -0.15, -0.15))
    return p.render()


def checker_tile():
    """The start and goal line: checks one ring deep and a quarter side wide."""
    h = w = 100
    yy, xx = grid(h, w)
    check = ((xx // 25 + yy // 10) % 2).astype(bool)
    gloss = 0.1 * np.sin(xx / 100 * np.pi)
    p = Pic(w, h)
    p.paint(check, "ice", 0.7 + gloss + 0.25 * ((yy % 10) < 2))
    p.paint(~check, "deep", 0.25 + gloss + 0.2 * ((yy % 10) < 1))
    return p.render()


def glow_tile():
    """A light rail: an amber tube along the tunnel between two steel rails, open beside it."""
    h = w = 100
    yy, xx = grid(h, w)
    p = Pic(w, h)
    d = np.abs(xx - 49.5)
    rails = (d >= 38) & (d < 50)
    p.paint(rails, "steel", bevel_shade(h, w, 0, 0, 100, 100, 2, 0, 0.5)
            + 0.25 * (np.abs(d - 44) < 1.5))
    housing = d < 16
    p.paint(housing, "steel", 0.3 + 0.1 * (d > 13))
    tube = d < 11
    core = np.clip(1 - d / 11, 0, 1)
    p.paint(tube, "amber", 0.45 + 0.55 * core ** 0.7)
    # cross braces every two rings hold the tube to the rails
    for y in range(6, 100, 20):
        brace = (np.abs(yy - y) < 1.5) & (d >= 16) & (d < 38)
        p.paint(brace, "steel", np.full((h, w), 0.45 + 0.2 * (yy < y)))
    # halo on the braces next to the light
    for y in range(6, 100, 20):
        near = (np.abs(yy - y) < 1.5) & (d >= 16) & (d < 22)
        p.paint(near, "amber", np.full((h, w), 0.45))
    return p.render()


def big_frame(kind):
    """The large frame pieces: heavy girder frames with wide openings.

    kind 'window': a long capsule window; 'brace_a'/'brace_b': diagonal braces one way and
    the other, which together run as a chevron along two course rows; 'truss' and 'beam':
    ceiling pieces."""
    h = w = 100
    yy, xx = grid(h, w)
    p = Pic(w, h)
    grain = fbm(h, w, 30, 10, 70 + len(kind), 3)
    p.paint(np.ones((h, w), bool), "steel",
            bevel_shade(h, w, 0, 0, 100, 100, 3, 1, 0.45, 0.3, 0.3) + 0.18 * (grain - 0.5))
    if kind == "window":
        # capsule: straight sides along the tunnel, round ends
        cx, r = 50, 32
        dy = np.maximum(0, np.abs(yy - 50) - 30) * 2.4
        dist = np.sqrt((xx - cx) ** 2 + dy ** 2)
        p.paint(dist < r + 5, "teal", np.clip(0.75 - (dist - r) / 8, 0.2, 0.8))
        p.paint(dist < r + 2, "deep", np.full((h, w), 0.5))
        p.put(dist < r, KEY)
        for y in (8, 92):
            lamp = (np.abs(xx - 50) <= 3) & (np.abs(yy - y) <= 1)
            p.paint(lamp, "amber", np.full((h, w), 0.9))
    elif kind in ("brace_a", "brace_b"):
        hole = rect(h, w, 14, 6, 86, 94)
        p.put(hole, KEY)
        # diagonal in picture space from one corner of the opening to the other
        sx = 1 if kind == "brace_a" else -1
        u = (xx - 50) * sx / 36 - (yy - 50) / 44
        brace = hole & (np.abs(u) < 0.2)
        p.paint(brace, "steel", 0.5 + 0.25 * (u > 0.1) - 0.2 * (u < -0.1))
        stripe = brace & (np.abs(u) < 0.05)
        p.paint(stripe, "teal", np.full((h, w), 0.7))
        for y in (30, 70):
            lamp = (np.abs(xx - 7) <= 2) & (np.abs(yy - y) <= 2)
            p.paint(lamp, "cyan", np.full((h, w), 0.85))
    elif kind == "truss":
        hole = rect(h, w, 10, 5, 90, 95)
        p.put(hole, KEY)
        for cell in range(3):
            y0 = 5 + cell * 30
            diag = hole & (np.abs((xx - 10) / 80 - (yy - y0) / 30) < 0.06)
            anti = hole & (np.abs((90 - xx) / 80 - (yy - y0) / 30) < 0.06)
            p.paint(diag | anti, "steel", np.full((h, w), 0.55))
            bar = hole & (np.abs(yy - y0 - 30) < 1.5)
            p.paint(bar, "steel", np.full((h, w), 0.6))
        for y in range(15, 100, 30):
            for x in (5, 94):
                lamp = (np.abs(xx - x) <= 2) & (np.abs(yy - y) <= 1)
                p.paint(lamp, "amber", np.full((h, w), 0.95))
    elif kind == "beam":
        left = rect(h, w, 10, 5, 40, 95)
        right = rect(h, w, 60, 5, 90, 95)
        p.put(left | right, KEY)
        spine = rect(h, w, 40, 0, 60, 100)
        p.paint(spine, "steel", bevel_shade(h, w, 40, 0, 60, 100, 2, 0, 0.5))
        strip = rect(h, w, 46, 0, 54, 100)
        core = np.clip(1 - np.abs(xx - 49.5) / 4.5, 0, 1)
        p.paint(strip, "cyan", 0.5 + 0.5 * core)
    return p.render()


def text_plate(word, ramp, profile):
    """Floor lettering over three tiles, drawn upright (the atlas stores it flipped)."""
    h, w = 100, 300
    yy, xx = grid(h, w)
    p = Pic(w, h)
    plate = fbm(h, w, 40, 10, 90, 3)
    p.paint(np.ones((h, w), bool), "steel", 0.22 + 0.12 * (plate - 0.5))
    # hazard stripes at the near and far ends
    for y0 in (0, 92):
        band = rect(h, w, 0, y0, 300, y0 + 8)
        stripe = (((xx + (yy - y0) * 2.4) // 12) % 2).astype(bool)
        p.paint(band & stripe, "amber", np.full((h, w), 0.7))
        p.paint(band & ~stripe, "deep", np.full((h, w), 0.3))
    base = p.render()
    cov = np.zeros((h, w))
    img = ink(word, COND_BOLD, 300, spacing=6)
    tw = min(270, int(img.width * 74 / img.height * 1.5))
    place(cov, fit(img, tw, 74), (w - tw) // 2, 13)
    letters = lettering(cov, ramp, profile, outline=2, bevel=0.2)
    return np.where(letters != KEY, letters, base).astype(np.uint8)


def emblem_picture():
    """The round emblem, 300 x 300, upright; its outside is the key colour."""
    h = w = 300
    yy, xx = grid(h, w)
    dx, dy = xx - 149.5, yy - 149.5
    r = np.sqrt(dx * dx + dy * dy)
    ang = np.arctan2(dy, dx)
    p = Pic(w, h)
    # outer steel ring with rivets and amber lamps
    ring = (r < 148) & (r >= 122)
    light = -np.sin(ang + np.pi / 4)  # lit from the top left
    p.paint(ring, "steel", 0.55 + 0.3 * light * (r > 135) - 0.3 * light * (r <= 135)
            + 0.1 * (fbm(h, w, 20, 20, 3, 3) - 0.5))
    p.paint((r < 148) & (r >= 146), "deep", np.full((h, w), 0.6))
    for k in range(16):
        a = k * np.pi / 8 + np.pi / 16
        cx, cy = 149.5 + 135 * np.cos(a), 149.5 + 135 * np.sin(a)
        d = np.sqrt((xx - cx) ** 2 + (yy - cy) ** 2)
        if k % 2 == 0:
            p.paint(d < 5.5, "amber", np.clip(1.05 - d / 6, 0.4, 1))
        else:
            p.paint(d < 3.5, "steel", np.clip(0.95 - d / 5, 0.3, 1))
    # teal band
    band = (r < 122) & (r >= 100)
    p.paint(band, "teal", 0.45 + 0.25 * light + 0.1 * np.cos(ang * 24))
    p.paint((r < 103) & (r >= 100), "deep", np.full((h, w), 0.4))
    # inner disc: a tunnel of octagons receding to a bright centre
    disc = r < 100
    p.paint(disc, "space", np.clip(0.5 - r / 260, 0.05, 0.6))
    oct_r = r * np.cos((ang - np.pi / 8) % (np.pi / 4) - np.pi / 8)
    for k, rr in enumerate((92, 70, 52, 38, 27, 19)):
        edge = disc & (np.abs(oct_r - rr) < 2.6 - k * 0.3)
        p.paint(edge, "cyan", np.full((h, w), 0.85 - k * 0.08))
    for k in range(8):
        a = k * np.pi / 4 + np.pi / 8
        spoke = disc & (oct_r > 19) & (np.abs(np.sin(ang - a)) * r < 1.2) & (np.cos(ang - a) > 0)
        p.paint(spoke, "cyan", np.full((h, w), 0.5))
    core = disc & (r < 16)
    p.paint(core, "amber", np.clip(1.0 - r / 20, 0.5, 1))
    # the craft: a gold arrowhead climbing out of the tunnel
    craft = shape_cov(w, h, lambda d, s: d.polygon(
        [(150 * s, 62 * s), (205 * s, 196 * s), (150 * s, 170 * s), (95 * s, 196 * s)], fill=255))
    inside = craft >= 0.5
    p.paint(dilate(inside, 3) & ~inside, "deep", np.full((h, w), 0.1))
    p.paint(inside, "gold", np.where(xx < 150, 0.85, 0.55) - (yy - 62) / 134 * 0.3)
    fin = inside & (np.abs(xx - 150) < 2.5) & (yy < 168)
    p.paint(fin, "gold", np.full((h, w), 1.0))
    out = p.render()
    out[r >= 148] = KEY
    return out


def logo_letters(w, h, line1_box, line2_box, ramp, profile, outline, glow=None, lower=None):
    """The two lines "Hoxen" and "Glimp!" fitted into boxes (x, y, width, height)."""
    cov = np.zeros((h, w))
    for word, (x, y, bw, bh) in (("Hoxen", line1_box), ("Glimp!", line2_box)):
        place(cov, fit(ink(word, SANS_BOLD_OBLIQUE, 300, spacing=2), bw, bh), x, y)
    return lettering(cov, ramp, profile, outline=outline, glow=glow, lower=lower)


def floor_logo_picture():
    """The title logo for the floor, 300 x 200, upright."""
    return logo_letters(300, 200, (22, 8, 256, 86), (14, 106, 272, 86), "gold", chrome, 3)


def make_map_tx():
    atlas = np.zeros((500, 700), np.uint8)

    def stored(picture):  # the atlas keeps its pictures vertically mirrored
        return picture[::-1, :]

    # The emblem is seen on the ceiling, where texture columns run right to left and the
    # nearest rows are at the top of the screen: mirrored left to right it shows upright.
    atlas[0:300, 0:300] = emblem_picture()[:, ::-1]
    atlas[300:500, 0:300] = stored(floor_logo_picture())
    atlas[0:100, 300:600] = stored(text_plate("START", "ice", chrome))
    atlas[100:200, 300:600] = stored(text_plate("GOAL", "gold", chrome))
    atlas[0:100, 600:700] = KEY
    atlas[100:200, 600:700] = stored(checker_tile())
    atlas[200:300, 300:400] = stored(frame_tile(1))
    atlas[200:300, 400:500] = stored(stone_tile())
    atlas[200:300, 500:600] = stored(panel_tile())
    atlas[200:300, 600:700] = stored(glow_tile())
    # Left-wall pieces run from the top of the wall down, right-wall pieces from the bottom
    # up: each right piece is its left partner mirrored.
    window = big_frame("window")
    brace_a, brace_b = big_frame("brace_a"), big_frame("brace_b")
    atlas[400:500, 400:500] = stored(window)                # 32: left wall
    atlas[400:500, 300:400] = stored(window[:, ::-1])       # 31: right wall
    atlas[300:400, 600:700] = stored(brace_a)               # 30: left wall
    atlas[300:400, 500:600] = stored(brace_a[:, ::-1])      # 29: right wall
    atlas[300:400, 400:500] = stored(brace_b)               # 28: left wall
    atlas[300:400, 300:400] = stored(brace_b[:, ::-1])      # 27: right wall
    atlas[400:500, 600:700] = stored(big_frame("truss"))    # 34: ceiling
    atlas[400:500, 500:600] = stored(big_frame("beam"))     # 33: ceiling
    return atlas


# ---------------------------------------------------------------------------- digit sheets

LARGE_GLYPHS = [(0, 21), (21, 17), (38, 22), (60, 22), (82, 23), (106, 21), (128, 22),
                (150, 22), (172, 21), (194, 22), (215, 10), (225, 15)]
SMALL_GLYPHS = [(0, 10), (11, 7), (20, 9), (31, 9), (42, 10), (53, 10), (64, 10), (75, 10),
                (86, 10), (97, 10), (108, 4), (113, 7)]


def prime_ink(count):
    """One or two slanted strokes, drawn large."""
    img = Image.new("L", (70 * count, 100))
    d = ImageDraw.Draw(img)
    for k in range(count):
        x = k * 70
        d.polygon([(x + 30, 0), (x + 66, 0), (x + 30, 100), (x + 4, 100)], fill=255)
    return img


def digit_sheet(width, height, glyphs, ramp, profile, outline, ink_top, ink_height,
                lower=None):
    cov = np.zeros((height, width))
    for k, (x, gw) in enumerate(glyphs):
        margin = outline if gw > 6 else 1
        cw = gw - 2 * margin
        left = x + margin
        if width == 240 and k in (9, 10):
            # column 215 ends glyph 9 and begins the minute mark: keep it clear for both
            cw -= 1
            left += k - 9
        if k < 10:
            img = ink(str(k), COND_BOLD, 300)
            place(cov, fit(img, cw, ink_height), left, ink_top)
        else:
            img = prime_ink(k - 9)
            ph = ink_height * 2 // 5
            place(cov, fit(img, cw, ph), left, ink_top)
    return lettering(cov, ramp, profile, outline=outline, bevel=0.16, lower=lower)


def make_number32():
    return digit_sheet(240, 32, LARGE_GLYPHS, "gold", chrome, 2, 2, 28, lower=("amber", 0.52))


def make_number16():
    return digit_sheet(120, 16, SMALL_GLYPHS, "ice", warm, 1, 1, 14)


def make_besttime():
    cov = np.zeros((16, 40))
    img = ink("Best", COND_BOLD_OBLIQUE, 300)
    place(cov, fit(img, 34, 13), 3, 1)
    return lettering(cov, "cyan", warm, outline=1, bevel=0.15)


# ---------------------------------------------------------------------------- POWERB


def make_powerb():
    """Speed gauge: a label, then segments running green, yellow, red."""
    h, w = 16, 300
    yy, xx = grid(h, w)
    cov = np.zeros((h, w))
    place(cov, fit(ink("SPEED", COND_BOLD, 300, spacing=4), 38, 10), 2, 3)
    out = lettering(cov, "ice", warm, outline=1, bevel=0.15)
    p = Pic(w, h)
    seg = (xx >= 46) & (xx < 298) & (((xx - 46) % 6) < 4) & (yy >= 3) & (yy < 13)
    t = np.clip((xx - 46) / 251, 0, 1)
    p.paint(seg, "speed", t)
    hi = seg & (yy < 5)
    frame = (xx >= 44) & (xx < 300) & (yy >= 1) & (yy < 15) & ~((xx >= 45) & (xx < 299) & (yy >= 2) & (yy < 14))
    p.paint(frame, "steel", np.full((h, w), 0.55))
    inner = (xx >= 45) & (xx < 299) & (yy >= 2) & (yy < 14) & ~seg
    p.paint(inner, "deep", np.full((h, w), 0.5))
    bar = p.render(dither=0.0)
    bar[hi] = np.where(t[hi] < 0.4, 250, np.where(t[hi] < 0.75, 251, 249))
    lit_edge = seg & (yy == 12)
    bar[lit_edge] = shade_index(np.full((h, w), 0.0), "deep")[lit_edge]
    return np.where(out != KEY, out, bar).astype(np.uint8)


# ---------------------------------------------------------------------------- title pictures


def make_title_m():
    return logo_letters(240, 160, (24, 10, 186, 64), (20, 84, 206, 64), "gold", chrome, 3,
                        glow=int(RAMP["amber"][9]), lower=("amber", 0.52))


def dim(idx):
    """The dimmed logo: the same letters in dark violet, their rim in deep blue."""
    out = idx.copy()
    pal = PAL[idx].astype(float)
    lum = (pal * [0.3, 0.59, 0.11]).sum(-1) / 255
    letters = (idx != KEY) & (idx != OUTLINE)
    lo, hi = lum[letters].min(), lum[letters].max()
    out[letters] = shade_index(0.1 + 0.65 * (lum - lo) / (hi - lo), "violet", 0.5)[letters]
    out[idx == OUTLINE] = RAMP["space"][2]
    glow = idx == RAMP["amber"][9]
    out[glow] = RAMP["violet"][6]
    return out


def keycap(p, x, y, w, h):
    yy, xx = grid(p.h, p.w)
    m = rect(p.h, p.w, x, y, x + w, y + h)
    corner = ((xx == x) | (xx == x + w - 1)) & ((yy == y) | (yy == y + h - 1))
    p.paint(m & ~corner, "steel", bevel_shade(p.h, p.w, x, y, x + w, y + h, 2, 2, 0.45, 0.35, 0.3))
    face = rect(p.h, p.w, x + 3, y + 2, x + w - 3, y + h - 4)
    p.paint(face, "steel", 0.62 - 0.15 * (yy - y) / h)


def make_title_key():
    """The key help: keycaps and what they do, over the key colour."""
    w, h = 320, 200
    rows = [("S", "START"), ("SPACE", "ACCELERATE"), ("M", "SOUND"), ("D", "DISPLAY"),
            ("8", "DOWN"), ("2", "UP"), ("ESC", "GAME END")]
    p = Pic(w, h)
    cap_cov = np.zeros((h, w))
    text_cov = np.zeros((h, w))
    top, step, cap_h = 8, 27, 22
    for k, (key, what) in enumerate(rows):
        y = top + k * step
        cw = 28 if len(key) == 1 else 84 if len(key) > 3 else 52
        x = 118 - cw
        keycap(p, x, y, cw, cap_h)
        kimg = ink(key, SANS_BOLD, 300)
        kh = 12
        kw = min(cw - 10, int(kimg.width * kh / kimg.height))
        place(cap_cov, fit(kimg, kw, kh), x + (cw - kw) // 2, y + 4)
        timg = ink(what, COND_BOLD, 300, spacing=3)
        th = 15
        tw = int(timg.width * th / timg.height)
        place(text_cov, fit(timg, tw, th), 132, y + 3)
    out = p.render()
    key_letters = cap_cov >= 0.5
    out[key_letters] = RAMP["deep"][2]
    words = lettering(text_cov, "amber", lambda v: 0.95 - 0.35 * v, outline=2)
    return np.where(words != KEY, words, out).astype(np.uint8)


# ---------------------------------------------------------------------------- OPEN


def make_open():
    """The opening emblem in two colours: a tunnel of octagons, the craft, a frame."""
    s = 4
    img = Image.new("L", (240 * s, 240 * s))
    d = ImageDraw.Draw(img)

    def octagon(r, cx=120, cy=120):
        return [(s * (cx + r * np.cos(np.pi / 8 + k * np.pi / 4)),
                 s * (cy + r * np.sin(np.pi / 8 + k * np.pi / 4))) for k in range(8)]

    d.rectangle([4 * s, 4 * s, 236 * s - 1, 236 * s - 1], fill=255)
    d.rectangle([12 * s, 12 * s, 228 * s - 1, 228 * s - 1], fill=0)
    for r, t in ((104, 10), (76, 7), (54, 5), (38, 4), (27, 3)):
        d.polygon(octagon(r), fill=255)
        d.polygon(octagon(r - t), fill=0)
    for k in range(8):
        a = np.pi / 8 + k * np.pi / 4
        d.line([(s * (120 + 27 * np.cos(a)), s * (120 + 27 * np.sin(a))),
                (s * (120 + 100 * np.cos(a)), s * (120 + 100 * np.sin(a)))], fill=255,
               width=3 * s)
    # the craft, cut out of a solid disc so it reads at any size
    d.ellipse([90 * s, 90 * s, 150 * s, 150 * s], fill=255)
    d.polygon([(120 * s, 94 * s), (142 * s, 146 * s), (120 * s, 136 * s), (98 * s, 146 * s)],
              fill=0)
    # corner marks
    for cx, cy in ((22, 22), (218, 22), (22, 218), (218, 218)):
        d.ellipse([(cx - 5) * s, (cy - 5) * s, (cx + 5) * s, (cy + 5) * s], fill=255)
    cov = fit(img, 240, 240)
    return np.where(cov >= 0.5, 240, 0).astype(np.uint8)


# ---------------------------------------------------------------------------- MESSAGE


def make_message():
    """READY?, RETRY? over (Y/N), NEW over RECORD!, each inside its rectangle."""
    w, h = 200, 240
    out = np.zeros((h, w), np.uint8)

    def banner(text, fontname, box, ramp, profile, outline=2, glow=None):
        x, y, bw, bh = box
        cov = np.zeros((h, w))
        place(cov, fit(ink(text, fontname, 300, spacing=3), bw, bh), x, y)
        part = lettering(cov, ramp, profile, outline=outline, glow=glow)
        out[part != KEY] = part[part != KEY]

    # rectangles: READY? (12,3) 174x46; RETRY? (16,51) 168x90; NEW RECORD! (2,143) 196x93
    banner("READY?", COND_BOLD_OBLIQUE, (17, 7, 164, 38), "amber", chrome, glow=int(RAMP["amber"][6]))
    banner("RETRY?", COND_BOLD_OBLIQUE, (21, 55, 158, 42), "crimson", chrome,
           glow=int(RAMP["crimson"][4]))
    banner("(Y/N)", COND_BOLD, (56, 103, 88, 32), "ice", warm)
    banner("NEW", COND_BOLD_OBLIQUE, (60, 147, 80, 36), "cyan", chrome, glow=int(RAMP["cyan"][5]))
    banner("RECORD!", COND_BOLD_OBLIQUE, (7, 189, 186, 42), "gold", chrome,
           glow=int(RAMP["amber"][6]))
    return out


# ---------------------------------------------------------------------------- ABOUT

ABOUT_COLOURS = [
    (0, 0, 0), (6, 10, 34), (14, 26, 74), (30, 54, 130), (70, 110, 190), (150, 190, 240),
    (0, 70, 80), (30, 150, 150), (120, 90, 20), (230, 150, 30), (255, 220, 120),
    (90, 100, 120), (170, 180, 196), (230, 236, 245), (255, 255, 255), (160, 40, 150),
]


# The about box's stars have a colour of their own, which no letter has.
ABOUT_STAR = 14


def make_about():
    """The about-box picture, 4 bits per pixel with its own sixteen colours."""
    w, h = 320, 240
    yy, xx = grid(h, w)
    rgb = np.zeros((h, w, 3))
    t = (yy / h)[..., None]
    rgb[:] = np.array([8, 14, 44]) * (1 - t) + np.array([26, 44, 110]) * t
    neb = fbm(h, w, 80, 40, 77, 4)
    rgb += (np.clip(neb - 0.5, 0, 1) * 110)[..., None] * np.array([0.6, 0.3, 0.8])
    # the OK! button lies over the lower right: keep it plain
    calm = (xx >= 248) & (yy >= 144)
    rgb[calm] = (np.array([8, 14, 44]) * (1 - t) + np.array([26, 44, 110]) * t)[calm]
    # a steel strip behind the title
    strip = (yy >= 10) & (yy < 74)
    rgb[strip] = (np.array([70, 80, 100]) + (40 * (1 - np.abs(yy - 30) / 40))[..., None])[strip]
    rgb[(yy == 10) | (yy == 73)] = (200, 210, 225)
    rgb[(yy == 74)] = (20, 24, 40)
    pal = np.array(ABOUT_COLOURS, float)

    def q(c):
        h_, w_, _ = c.shape
        x = c + (bayer(h_, w_) * 18)[..., None]
        d = ((x[:, :, None, :] - pal[None, None]) ** 2).sum(-1)
        return d.argmin(-1).astype(np.uint8)

    idx = q(rgb)

    def text_mask(text, fontname, size, x, y):
        img = Image.new("L", (w * 4, h * 4))
        ImageDraw.Draw(img).text((x * 4, y * 4), text, font=font(fontname, size * 4), fill=255)
        return fit(img, w, h) >= 0.5

    keys = [("S", "start"), ("Space", "accelerate"), ("8 / 2", "pitch down / up"),
            ("M", "sound on / off"), ("D", "display mode"), ("F1", "this box"),
            ("Esc", "quit")]
    # (mask, colour, outline) of every line of text below the title
    lines = [(text_mask("Version 1.0", SANS_BOLD, 11, 82, 58), 13, None)]
    for k, (key, what) in enumerate(keys):
        y = 86 + k * 17
        lines.append((text_mask(key, SANS_BOLD, 11, 22, y), 10, 1))
        lines.append((text_mask(what, SANS, 11, 74, y), 13, 1))
    lines.append((text_mask("MIT License", SANS_BOLD, 10, 22, 212), 12, 1))

    # Stars, but none on a letter or within two pixels of one, nor on the strip or the
    # button's corner: a star beside a letter reads as part of it ("start" as "stait").
    letters = np.zeros((h, w), bool)
    for m, _, _ in lines:
        letters |= m
    star = hash01(xx.astype(np.int64), yy.astype(np.int64), 15) > 0.994
    star &= ~dilate(letters, 4) & ~((yy >= 7) & (yy < 78)) & ~calm
    idx[star] = ABOUT_STAR

    # the emblem, small, at the left of the title
    emb = emblem_picture()
    small = Image.fromarray(PAL[emb].astype(np.uint8)).resize((56, 56), Image.BOX)
    key_small = fit(Image.fromarray(np.where(emb == KEY, 0, 255).astype(np.uint8)), 56, 56)
    sm = np.asarray(small, float)
    part = q(sm)
    region = idx[14:70, 12:68]
    region[key_small >= 0.5] = part[key_small >= 0.5]
    # title in gold with a dark rim
    cov = np.zeros((h, w))
    place(cov, fit(ink("Hoxen Glimp!", SANS_BOLD_OBLIQUE, 300, spacing=1), 222, 38), 80, 18)
    inside = cov >= 0.5
    idx[dilate(inside, 2) & ~inside] = 1
    rows = np.where(inside.any(1))[0]
    v = (yy - rows[0]) / (rows[-1] - rows[0])
    idx[inside & (v < 0.45)] = 10
    idx[inside & (v >= 0.45)] = 9
    idx[inside & (v >= 0.8)] = 8
    for m, colour, outline in lines:
        if outline is not None:
            idx[dilate(m, 1) & ~m] = outline
        idx[m] = colour
    return idx


# ---------------------------------------------------------------------------- icon


def make_icon():
    """Window icon: the octagon tunnel and the gold craft, bold enough for 32 pixels."""
    h = w = 256
    yy, xx = grid(h, w)
    dx, dy = xx - 127.5, yy - 127.5
    r = np.sqrt(dx * dx + dy * dy)
    ang = np.arctan2(dy, dx)
    oct_r = r * np.cos((ang - np.pi / 8) % (np.pi / 4) - np.pi / 8)
    p = Pic(w, h)
    outer = oct_r < 124
    p.paint(outer, "steel", 0.6 - 0.35 * dy / 128)
    p.paint(outer & (oct_r >= 118), "deep", np.full((h, w), 0.5))
    inner = oct_r < 100
    p.paint(inner, "space", np.clip(0.55 - oct_r / 220, 0.05, 0.6))
    for rr, t in ((96, 6), (64, 5), (40, 4)):
        p.paint(inner & (np.abs(oct_r - rr) < t), "teal", np.full((h, w), 0.75))
    craft = shape_cov(w, h, lambda d, s: d.polygon(
        [(128 * s, 40 * s), (190 * s, 196 * s), (128 * s, 166 * s), (66 * s, 196 * s)], fill=255))
    inside = craft >= 0.5
    p.paint(dilate(inside, 5) & ~inside & inner, "deep", np.full((h, w), 0.1))
    p.paint(inside, "gold", np.where(xx < 128, 0.9, 0.6) - (yy - 40) / 156 * 0.3)
    out = p.render()
    out[~outer] = KEY
    return out


# ---------------------------------------------------------------------------- main

IMAGES = {
    "dumy": make_dumy,
    "map_tx": make_map_tx,
    "number32": make_number32,
    "number16_1": make_number16,
    "number16_2": make_number16,
    "besttime": make_besttime,
    "powerb": make_powerb,
    "back_face": make_back_face,
    "title_key": make_title_key,
    "title_m": make_title_m,
    "title_m2": lambda: dim(make_title_m()),
    "open": make_open,
    "message": make_message,
    "icon": make_icon,
}


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = argv[1] if len(argv) > 1 else os.path.join(here, "..", "assets")
    os.makedirs(out_dir, exist_ok=True)
    for name, make in IMAGES.items():
        with open(os.path.join(out_dir, name + ".bmp"), "wb") as f:
            f.write(bmp8(make()))
    with open(os.path.join(out_dir, "about.bmp"), "wb") as f:
        f.write(bmp4(make_about(), ABOUT_COLOURS))


if __name__ == "__main__":
    main(sys.argv)
