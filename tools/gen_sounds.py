#!/usr/bin/env python3
"""Writes the game's sound bank and music: ql8_snd.dat, ql8_wav.dat and bgm.drm.

    tools/gen_sounds.py [OUTPUT_DIR]        (default: data/)

Every clip is synthesised here from oscillators, filters and a seeded noise source, in plain
Python with the math module only, so every run on every machine writes the same bytes.
Clips are 8-bit mono at 11,025 Hz, stored as signed offsets from silence (sample - 0x80,
modulo 256). The bank image is the game's 1,536-byte sound record: pointer (store size) at
264, blk_cont at 268, snd_max at 320 and the effect table at 328, 28 bytes an entry.

The music text has two titles. One beat is 256 samples and the game plays eight beats per
2,048-sample output block; a sixteenth note is a whole number of beats, fixed per title.
The game mixes by adding clips onto the unsigned ring samples and saturating, so the levels
are checked here: at every sample of each title, the positive parts of all sounding clips,
plus the two largest effect peaks, stay at or below 127 (and the negative parts at or above
-128), whatever order the clips are added in.
"""

import math
import os
import re
import struct
import sys

SR = 11025
BEAT = 256
BLOCK = 2048
BANK_BYTES = 1536
MAX_EFFECTS = 32
MAX_CLIP = 131072
TWO_PI = 2.0 * math.pi


# ------------------------------------------------------------------ signal helpers


class Noise:
    """xorshift32 white noise in [-1, 1): the same stream for the same seed everywhere."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s / 2147483648.0 - 1.0

    def block(self, n):
        return [self.next() for _ in range(n)]


def samples(seconds):
    return int(round(seconds * SR))


def note_hz(name):
    """'A4' -> 440.0; sharps as 'C#4'."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semis = steps[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        semis += 1
        rest = rest[1:]
    return 440.0 * 2.0 ** ((semis + 12 * (int(rest) - 4)) / 12.0)


def cents(hz, c):
    return hz * 2.0 ** (c / 1200.0)


_tables = {}


def wavetable(harmonics, odd_only):
    """One cycle of a band-limited saw (or square, odd harmonics) of 2,048 points."""
    key = (harmonics, odd_only)
    if key not in _tables:
        size = 2048
        t = [0.0] * (size + 1)
        step = 2 if odd_only else 1
        for h in range(1, harmonics + 1, step):
            a = 1.0 / h
            w = TWO_PI * h / size
            for i in range(size):
                t[i] += a * math.sin(w * i)
        t[size] = t[0]
        _tables[key] = t
    return _tables[key]


def osc(hz, n, odd_only=False, phase=0.0, vibrato=None):
    """Band-limited saw or square at hz (vibrato: per-sample frequency factors)."""
    harmonics = max(1, int(0.45 * SR / (hz * (1.03 if vibrato else 1.0))))
    t = wavetable(harmonics, odd_only)
    out = [0.0] * n
    inc = hz / SR
    p = phase
    for i in range(n):
        x = p * 2048.0
        k = int(x)
        f = x - k
        out[i] = t[k] + (t[k + 1] - t[k]) * f
        p += inc * vibrato[i] if vibrato else inc
        if p >= 1.0:
            p -= 1.0
    return out


def sine(hz, n, phase=0.0):
    w = TWO_PI * hz / SR
    return [math.sin(w * i + phase) for i in range(n)]


def sweep_sine(hz_of_t, n):
    """A sine whose frequency follows hz_of_t(seconds)."""
    out = [0.0] * n
    p = 0.0
    for i in range(n):
        out[i] = math.sin(p)
        p += TWO_PI * hz_of_t(i / SR) / SR
    return out


def svf(x, fc, q=0.707, mode="low"):
    """State-variable filter (trapezoidal, stable at any cutoff); fc a number or a list."""
    k = 1.0 / q
    ic1 = ic2 = 0.0
    out = [0.0] * len(x)
    fixed = not isinstance(fc, list)
    if fixed:
        g = math.tan(math.pi * min(fc, 0.49 * SR) / SR)
        a1 = 1.0 / (1.0 + g * (g + k))
        a2 = g * a1
        a3 = g * a2
    for i, v0 in enumerate(x):
        if not fixed:
            g = math.tan(math.pi * min(fc[i], 0.49 * SR) / SR)
            a1 = 1.0 / (1.0 + g * (g + k))
            a2 = g * a1
            a3 = g * a2
        v3 = v0 - ic2
        v1 = a1 * ic1 + a2 * v3
        v2 = ic2 + a2 * ic1 + a3 * v3
        ic1 = 2.0 * v1 - ic1
        ic2 = 2.0 * v2 - ic2
        if mode == "low":
            out[i] = v2
        elif mode == "band":
            out[i] = v1
        else:
            out[i] = v0 - k * v1 - v2
    return out


def env_exp(n, tau, delay=0.0):
    d = samples(delay)
    return [0.0 if i < d else math.exp(-(i - d) / (tau * SR)) for i in range(n)]


def env_adsr(n, attack, decay, sustain, release):
    """Attack and decay from the start, release over the last `release` seconds."""
    a = max(1, samples(attack))
    r = max(1, samples(release))
    out = [0.0] * n
    for i in range(n):
        if i < a:
            v = 0.5 - 0.5 * math.cos(math.pi * i / a)
        else:
            v = sustain + (1.0 - sustain) * math.exp(-(i - a) / (decay * SR))
        if i >= n - r:
            v *= 0.5 + 0.5 * math.cos(math.pi * (i - (n - r)) / r)
        out[i] = v
    return out


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def mix(*parts):
    """mix((gain, signal), ...): signals may differ in length; the result is the longest."""
    n = max(len(s) for _, s in parts)
    out = [0.0] * n
    for g, s in parts:
        for i, v in enumerate(s):
            out[i] += g * v
    return out


def place(dst, src, at, gain=1.0):
    for i, v in enumerate(src):
        if 0 <= at + i < len(dst):
            dst[at + i] += gain * v


def soft_clip(x, drive):
    t = math.tanh(drive)
    return [math.tanh(drive * v) / t for v in x]


def finish(x, peak, fade_in=0.002, fade_out=0.008):
    """DC-blocked, faded at both ends to silence, mean removed, scaled to `peak`, rounded."""
    n = len(x)
    y = [0.0] * n
    r = 1.0 - TWO_PI * 15.0 / SR
    prev_x = prev_y = 0.0
    for i, v in enumerate(x):
        prev_y = v - prev_x + r * prev_y
        prev_x = v
        y[i] = prev_y
    fi = max(2, samples(fade_in))
    fo = max(2, samples(fade_out))
    for i in range(fi):
        y[i] *= 0.5 - 0.5 * math.cos(math.pi * i / fi)
    for i in range(fo):
        y[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fo)
    # What is left of the mean comes off under a Hann window, which keeps both ends at zero.
    w = [math.sin(math.pi * i / (n - 1)) ** 2 for i in range(n)]
    total = sum(y)
    wsum = sum(w)
    y = [v - total * wi / wsum for v, wi in zip(y, w)]
    scale = peak / max(abs(v) for v in y)
    return [max(-127, min(127, int(round(v * scale)))) for v in y]


# ------------------------------------------------------------------ the six game effects


def fx_btm():
    """Confirm blip: two quick soft-square notes going up a fourth."""
    out = []
    for hz, dur in ((988.0, 0.040), (1319.0, 0.055)):
        n = samples(dur)
        tone = svf(osc(hz, n, odd_only=True), 3500.0)
        out += mul(tone, env_adsr(n, 0.002, 0.03, 0.5, 0.006))
    return finish(out, 22)


def fx_con():
    """New-record fanfare: a brassy triplet pickup into a held major chord with vibrato."""
    n = samples(1.05)
    out = [0.0] * n
    pickup = (("G4", 0.0), ("C5", 0.09), ("E5", 0.18))
    for name, t0 in pickup:
        m = samples(0.11)
        hz = note_hz(name)
        tone = mix((1.0, osc(hz, m)), (0.6, osc(cents(hz, 9), m, phase=0.3)))
        cut = [600.0 + 2200.0 * math.exp(-i / (0.04 * SR)) for i in range(m)]
        place(out, mul(svf(tone, cut), env_adsr(m, 0.006, 0.05, 0.6, 0.02)), samples(t0))
    t0 = samples(0.27)
    m = n - t0
    vib = [1.0 + 0.006 * math.sin(TWO_PI * 5.5 * i / SR) * min(1.0, i / (0.25 * SR))
           for i in range(m)]
    for name, g in (("C5", 0.7), ("E5", 0.6), ("G5", 1.0), ("C6", 0.45)):
        hz = note_hz(name)
        tone = mix((1.0, osc(hz, m, vibrato=vib)), (0.5, osc(cents(hz, -7), m, phase=0.6)))
        swell = [900.0 + 1600.0 * min(1.0, i / (0.08 * SR)) * math.exp(-i / (0.5 * SR))
                 for i in range(m)]
        place(out, mul(svf(tone, swell), env_adsr(m, 0.015, 0.35, 0.55, 0.25)), t0, g)
    return finish(out, 26)


def bell(hz, n, partials, shimmer_hz, seed_phase=0.0):
    """Additive bell: (ratio, gain, decay seconds) partials, each doubled a few Hz apart."""
    out = [0.0] * n
    for j, (ratio, g, tau) in enumerate(partials):
        f = hz * ratio
        if f >= 0.45 * SR:
            continue
        w1 = TWO_PI * f / SR
        w2 = TWO_PI * (f + shimmer_hz * (1.0 + 0.37 * j)) / SR
        ph = seed_phase + 1.3 * j
        d = 1.0 / (tau * SR)
        for i in range(n):
            out[i] += g * math.exp(-i * d) * (math.sin(w1 * i + ph) + 0.6 * math.sin(w2 * i))
    return out


BELL_PARTIALS = (
    (1.0, 1.0, 0.9),
    (2.0, 0.45, 0.5),
    (2.76, 0.35, 0.35),
    (4.07, 0.22, 0.22),
    (5.4, 0.12, 0.15),
    (6.8, 0.07, 0.1),
)


def fx_gol():
    """Goal chime: three bell strokes going up the major triad."""
    n = samples(0.9)
    out = [0.0] * n
    for name, t0, g in (("C6", 0.0, 0.8), ("E6", 0.08, 0.85), ("G6", 0.16, 1.0)):
        m = n - samples(t0)
        place(out, bell(note_hz(name), m, BELL_PARTIALS[:4], 2.0), samples(t0), g)
    return finish(out, 26, fade_out=0.05)


def fx_stt():
    """Start signal: two short beeps and a higher one, held a little."""
    n = samples(0.42)
    out = [0.0] * n
    for hz, t0, dur in ((784.0, 0.0, 0.06), (784.0, 0.1, 0.06), (1568.0, 0.2, 0.22)):
        m = samples(dur)
        tone = svf(mix((1.0, osc(hz, m, odd_only=True)), (0.4, sine(2.0 * hz, m))), 3000.0)
        place(out, mul(tone, env_adsr(m, 0.003, 0.1, 0.7, 0.02)), samples(t0))
    return finish(out, 24)


def fx_gon():
    """Wall hit: a heavy low thump under a burst of crunching noise; shorter than a block."""
    n = BLOCK - 64
    nz = Noise(0x60A1)
    body = sweep_sine(lambda t: 38.0 + 90.0 * math.exp(-t / 0.03), n)
    body = mul(body, env_exp(n, 0.07))
    rumble = mul(svf(nz.block(n), 700.0, 0.9), env_exp(n, 0.045))
    crunch = mul(svf(nz.block(n), 1900.0, 1.2, "band"), env_exp(n, 0.018))
    scrape = mul(svf(nz.block(n), 3200.0, 2.0, "band"), env_exp(n, 0.035, 0.01))
    x = mix((1.0, body), (0.9, rumble), (1.1, crunch), (0.35, scrape))
    return finish(soft_clip(x, 2.2), 30, fade_in=0.001, fade_out=0.02)


def fx_ring():
    """The opening's ringing tone: a slow, shimmering church-bell stroke."""
    n = samples(1.9)
    partials = (
        (0.5, 0.55, 1.5),   # hum
        (1.0, 1.0, 1.1),    # prime
        (1.19, 0.45, 0.8),  # minor third
        (1.5, 0.3, 0.6),    # fifth
        (2.0, 0.5, 0.55),   # nominal
        (2.52, 0.2, 0.35),
        (3.0, 0.15, 0.3),
        (4.17, 0.08, 0.2),
    )
    x = bell(note_hz("E5"), n, partials, 3.2, seed_phase=0.4)
    strike = mul(svf(Noise(0x41B6).block(n), 2500.0, 1.5, "band"), env_exp(n, 0.006))
    trem = [1.0 + 0.12 * math.sin(TWO_PI * 4.3 * i / SR) for i in range(n)]
    return finish(mix((1.0, mul(x, trem)), (0.6, strike)), 26, fade_out=0.15)


# ------------------------------------------------------------------ the music's instruments


def kick():
    n = samples(0.24)
    body = sweep_sine(lambda t: 46.0 + 120.0 * math.exp(-t / 0.028), n)
    amp = [min(1.0, math.exp(-(i / SR - 0.03) / 0.085)) for i in range(n)]
    click = mul(svf(Noise(0x0C1C).block(n), 2200.0, 0.8), env_exp(n, 0.002))
    return finish(soft_clip(mix((1.0, mul(body, amp)), (0.5, click)), 1.6), 28, 0.001, 0.02)


def snare():
    n = samples(0.19)
    nz = svf(svf(Noise(0x5A4E).block(n), 1300.0, 0.7, "high"), 4800.0)
    tone = mix((1.0, sine(187.0, n)), (0.5, sine(331.0, n, 0.7)))
    return finish(mix((0.8, mul(tone, env_exp(n, 0.045))), (1.0, mul(nz, env_exp(n, 0.06)))),
                  23, 0.001, 0.02)


def clap():
    n = samples(0.18)
    nz = svf(Noise(0xC1A9).block(n), 1150.0, 1.6, "band")
    env = [0.0] * n
    for t0 in (0.0, 0.011, 0.022):
        for i in range(samples(t0), n):
            env[i] = max(env[i], math.exp(-(i / SR - t0) / 0.0045))
    for i in range(samples(0.031), n):
        env[i] = max(env[i], 0.8 * math.exp(-(i / SR - 0.031) / 0.05))
    return finish(mul(nz, env), 18, 0.001, 0.02)


def hat(seconds, tau, seed):
    n = samples(seconds)
    nz = svf(Noise(seed).block(n), 3300.0, 0.8, "high")
    metal = mix(*[(0.25, osc(f, n, odd_only=True)) for f in (317.0, 443.0, 587.0, 829.0)])
    metal = svf(metal, 3000.0, 0.8, "high")
    return finish(mul(mix((1.0, nz), (0.5, metal)), env_exp(n, tau)), 10, 0.001, 0.01)


def bass(name):
    """Plucked saw bass with a falling filter, a little under an eighth note at 161 BPM."""
    n = samples(0.17)
    hz = note_hz(name)
    tone = mix((1.0, osc(hz, n)), (0.7, osc(cents(hz, 8), n, phase=0.5)), (0.8, sine(hz, n)))
    cut = [280.0 + 1700.0 * math.exp(-i / (0.05 * SR)) for i in range(n)]
    return finish(mul(svf(tone, cut, 1.4), env_adsr(n, 0.003, 0.09, 0.6, 0.02)), 20, 0.002, 0.02)


def stab(notes):
    """Short detuned-saw chord with a snappy filter."""
    n = samples(0.2)
    tone = [0.0] * n
    for j, name in enumerate(notes):
        hz = note_hz(name)
        tone = mix((1.0, tone), (1.0, osc(cents(hz, 8), n, phase=0.1 * j)),
                   (1.0, osc(cents(hz, -8), n, phase=0.5 + 0.1 * j)))
    cut = [650.0 + 2600.0 * math.exp(-i / (0.035 * SR)) for i in range(n)]
    return finish(mul(svf(tone, cut, 1.1), env_adsr(n, 0.002, 0.07, 0.25, 0.03)), 16)


def pad(notes, seconds):
    """Slow detuned-saw chord with a breathing filter: fades in, holds, lets go."""
    n = samples(seconds)
    tone = [0.0] * n
    for j, name in enumerate(notes):
        hz = note_hz(name)
        for c, ph in ((-11.0, 0.13), (0.0, 0.61), (10.0, 0.37)):
            tone = mix((1.0, tone), (1.0, osc(cents(hz, c), n, phase=(ph + 0.29 * j) % 1.0)))
    cut = [750.0 + 350.0 * math.sin(TWO_PI * 0.35 * i / SR) for i in range(n)]
    return finish(mul(svf(tone, cut, 0.9), env_adsr(n, 0.5, 1.0, 0.75, 0.9)), 14, 0.02, 0.05)


def bell_note(name):
    n = samples(1.5)
    x = bell(note_hz(name), n, BELL_PARTIALS, 1.5, seed_phase=0.2)
    return finish(x, 13, 0.001, 0.1)


def instrument_clips():
    clips = [("KICK", kick()), ("SNARE", snare()), ("CLAP", clap()),
             ("HATC", hat(0.05, 0.012, 0x4A7C)), ("HATO", hat(0.16, 0.055, 0x4A70))]
    for note in ("A2", "A3", "F2", "C3", "G2", "G3", "E2"):
        clips.append(("BS_" + note, bass(note)))
    for chord, notes in (("AM", ("A3", "C4", "E4", "A4")), ("F", ("A3", "C4", "F4", "A4")),
                         ("C", ("G3", "C4", "E4", "G4")), ("G", ("G3", "B3", "D4", "G4"))):
        clips.append(("ST_" + chord, stab(notes)))
    bar = OPENING_STEP_BEATS * 16 * BEAT / SR
    for chord, notes in (("AM", ("A3", "C4", "E4")), ("F", ("F3", "A3", "C4")),
                         ("C", ("G3", "C4", "E4")), ("G", ("G3", "B3", "D4"))):
        clips.append(("PAD_" + chord, pad(notes, bar + 0.9)))
    for note in ("A4", "C5", "D5", "E5", "G5"):
        clips.append(("BL_" + note, bell_note(note)))
    return clips


def effect_clips():
    return [("QL8_BTM", fx_btm()), ("QL8_CON", fx_con()), ("QL8_GOL", fx_gol()),
            ("QL8_STT", fx_stt()), ("QL8_GON", fx_gon()), ("QL8_RING", fx_ring())]


# ------------------------------------------------------------------ the music


class Title:
    """A title: 16-step bars of hits per instrument, an intro and a repeated section."""

    def __init__(self, name, step_beats, instruments):
        self.name = name
        self.step_beats = step_beats
        self.instruments = instruments
        self.intro = []
        self.loop = []

    def bar(self, section, hits):
        """hits: instrument -> steps (0..15) with a hit; every instrument gets a line."""
        for inst in hits:
            assert inst in self.instruments, inst
        section.append({i: sorted(set(hits.get(i, ()))) for i in self.instruments})

    def line(self, steps):
        beats = ["."] * (16 * self.step_beats)
        for s in steps:
            beats[s * self.step_beats] = "@"
        return "".join(beats)

    def text(self):
        width = max(len(i) for i in self.instruments) + 2
        out = [self.name + " {"]

        def bars(section):
            for b in section:
                for inst in self.instruments:
                    out.append("  " + inst.ljust(width) + self.line(b[inst]))
                out.append("")

        bars(self.intro)
        out.append(" (")
        bars(self.loop)
        out[-1] = " )"
        out.append("}")
        return "\n".join(out) + "\n"

    def hits(self, loops):
        """(beat, instrument) of every hit of the intro and `loops` passes of the repeat."""
        bar_beats = 16 * self.step_beats
        sections = self.intro + self.loop * loops
        return [(k * bar_beats + s * self.step_beats, inst)
                for k, b in enumerate(sections) for inst in self.instruments for s in b[inst]]


PLAY_STEP_BEATS = 4      # 1,024 samples a sixteenth: about 161 BPM
OPENING_STEP_BEATS = 7   # 1,792 samples a sixteenth: about 92 BPM

FOUR = (0, 4, 8, 12)
BACKBEAT = (4, 12)
ROOTS = {"AM": ("BS_A2", "BS_A3"), "F": ("BS_F2", "BS_C3"), "C": ("BS_C3", "BS_G3"),
         "G": ("BS_G2", "BS_G3")}


def drive_bass(chord, nxt, busy):
    """Root on the beats, octave or fifth on the off-beats, a lead-in to the next chord."""
    low, high = ROOTS[chord]
    notes = {low: [0, 4, 8, 12], high: [2, 6, 10, 14]}
    if busy:
        notes[low] += [3, 11]
    if nxt == "AM" and chord != "AM":
        notes[high].remove(14)
        notes["BS_E2"] = [14]
    elif nxt == "C" and chord != "G":
        notes[high].remove(14)
        notes["BS_G2"] = notes.get("BS_G2", []) + [14]
    return notes


def play_title():
    drums = ["KICK", "SNARE", "CLAP", "HATC", "HATO"]
    basses = ["BS_A2", "BS_A3", "BS_F2", "BS_C3", "BS_G2", "BS_G3", "BS_E2"]
    stabs = ["ST_AM", "ST_F", "ST_C", "ST_G"]
    t = Title("PLAY", PLAY_STEP_BEATS, drums + basses + stabs)
    hats16 = [s for s in range(16) if s % 4 != 2]
    offbeats = (2, 6, 10, 14)

    # Intro: the beat and the bass alone, then a snare build and a first stab.
    t.bar(t.intro, {"KICK": FOUR, "HATC": range(0, 16, 2), **drive_bass("AM", "AM", False)})
    t.bar(t.intro, {"KICK": FOUR, "HATC": range(0, 16, 2), "SNARE": (4, 8, 10, 12, 13, 14, 15),
                    "ST_AM": (0,), **drive_bass("AM", "AM", False)})

    # Verse: Am F C G twice, stabs on a 3-3-4-3-3 figure.
    verse = ["AM", "F", "C", "G"] * 2
    for k, chord in enumerate(verse):
        nxt = "F" if k == 7 else verse[k + 1]
        last = k % 4 == 3
        hits = {"KICK": FOUR + ((14,) if last else ()), "SNARE": BACKBEAT, "HATC": hats16,
                "HATO": offbeats, "ST_" + chord: (0, 3, 6, 10, 13)}
        if k == 7:
            hits["SNARE"] = (4, 12, 14, 15)
            hits["CLAP"] = (15,)
        hits.update(drive_bass(chord, nxt, k >= 4))
        t.bar(t.loop, hits)

    # Chorus: F G Am Am F G C G, claps doubling the backbeat, off-beat stabs; the last two
    # bars drop the kick and build back into the verse.
    chorus = ["F", "G", "AM", "AM", "F", "G", "C", "G"]
    for k, chord in enumerate(chorus):
        nxt = "AM" if k == 7 else chorus[k + 1]
        hits = {"KICK": FOUR, "SNARE": BACKBEAT, "CLAP": BACKBEAT + ((7,) if k % 2 else ()),
                "HATC": hats16, "HATO": offbeats, "ST_" + chord: (0,) + offbeats}
        if k == 6:
            hits["KICK"] = (0,)
            hits["CLAP"] = (4, 12)
        if k == 7:
            hits["KICK"] = (0, 8)
            hits["SNARE"] = (4, 8, 10, 12, 13, 14, 15)
            hits["CLAP"] = (12,)
            hits["HATO"] = ()
            hits["ST_" + chord] = (0, 3, 6)
        hits.update(drive_bass(chord, nxt, True))
        t.bar(t.loop, hits)
    return t


OPENING_MELODY = [
    [(0, "A4"), (3, "E5"), (6, "C5"), (10, "D5"), (12, "E5")],
    [(0, "C5"), (3, "A4"), (6, "C5"), (10, "E5"), (14, "D5")],
    [(0, "E5"), (3, "G5"), (6, "E5"), (10, "D5"), (12, "C5")],
    [(0, "D5"), (3, "G5"), (6, "D5"), (12, "E5")],
    [(0, "E5"), (2, "D5"), (4, "C5"), (6, "A4"), (10, "C5"), (12, "E5")],
    [(0, "A4"), (4, "C5"), (8, "A4"), (10, "G5"), (14, "E5")],
    [(0, "G5"), (4, "E5"), (6, "D5"), (8, "C5"), (12, "E5")],
    [(0, "D5"), (4, "E5"), (8, "D5"), (11, "C5"), (14, "G5")],
]


def opening_title():
    pads = ["PAD_AM", "PAD_F", "PAD_C", "PAD_G"]
    bells = ["BL_A4", "BL_C5", "BL_D5", "BL_E5", "BL_G5"]
    basses = ["BS_A2", "BS_F2", "BS_C3", "BS_G2"]
    t = Title("OPENING", OPENING_STEP_BEATS, pads + bells + basses + ["KICK", "HATC"])
    low = {"AM": "BS_A2", "F": "BS_F2", "C": "BS_C3", "G": "BS_G2"}

    # Intro: the pads alone, a first bell call over the second.
    t.bar(t.intro, {"PAD_AM": (0,)})
    t.bar(t.intro, {"PAD_G": (0,), "BL_D5": (8,), "BL_G5": (12,)})

    # Am F C G twice: bells and a soft bass pulse, the kick and hats joining the second time.
    for k, chord in enumerate(["AM", "F", "C", "G"] * 2):
        hits = {"PAD_" + chord: (0,), low[chord]: (0, 10) if k < 4 else (0, 6, 10)}
        for step, note in OPENING_MELODY[k]:
            hits.setdefault("BL_" + note, []).append(step)
        if k >= 4:
            hits["KICK"] = (0, 10)
            hits["HATC"] = (4, 12, 14) if k % 2 else (4, 12)
        else:
            hits["HATC"] = (8,)
        t.bar(t.loop, hits)
    return t


def music_text(titles):
    return "\n".join(t.text() for t in titles) + "]\n"


# ------------------------------------------------------------------ checks and files


def check_names(text, titles, bank_names):
    """Titles are found only where they stand, and no instrument's name ends another's."""
    words = re.findall(r"[A-Za-z0-9_]+", text)
    for t in titles:
        assert [w for w in words if w.endswith(t.name)] == [t.name], t.name
        for a in t.instruments:
            assert a in bank_names, a
            for b in t.instruments:
                assert a == b or not a.endswith(b), (a, b)


def level_bounds(title, clips):
    """Highest sum of positive parts and lowest sum of negative parts over the title."""
    hits = title.hits(loops=2)
    end = max(b * BEAT + len(clips[i]) for b, i in hits)
    pos = [0] * end
    neg = [0] * end
    for beat, inst in hits:
        c = clips[inst]
        s = beat * BEAT
        pos[s:s + len(c)] = [p + max(v, 0) for p, v in zip(pos[s:s + len(c)], c)]
        neg[s:s + len(c)] = [q + min(v, 0) for q, v in zip(neg[s:s + len(c)], c)]
    return max(pos), min(neg)


def bank_image(entries, store_size):
    img = bytearray(BANK_BYTES)
    struct.pack_into("<i", img, 264, store_size)  # pointer
    struct.pack_into("<i", img, 268, 0)           # blk_cont
    struct.pack_into("<i", img, 320, len(entries))  # snd_max
    for n, (name, offset, length) in enumerate(entries):
        base = 328 + 28 * n
        struct.pack_into("<iiiI12s", img, base, offset, length, 0, 1 << n, name.encode())
    return bytes(img)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else "data"
    effects = effect_clips()
    instruments = instrument_clips()
    clips = effects + instruments
    assert len(clips) <= MAX_EFFECTS
    for name, c in clips:
        assert re.fullmatch(r"[A-Z0-9_]{1,11}", name), name
        assert 1 <= len(c) <= MAX_CLIP, name
        assert c[0] == 0 and c[-1] == 0, name

    titles = [opening_title(), play_title()]
    text = music_text(titles)
    by_name = dict(clips)
    check_names(text, titles, by_name)

    fx = [c for _, c in effects]
    top_pos = sorted((max(c) for c in fx), reverse=True)[:2]
    top_neg = sorted(min(c) for c in fx)[:2]
    for t in titles:
        p, q = level_bounds(t, by_name)
        print(f"{t.name}: music {q}..{p}, with the two loudest effects "
              f"{q + sum(top_neg)}..{p + sum(top_pos)}")
        assert p + sum(top_pos) <= 127 and q + sum(top_neg) >= -128, t.name

    store = bytearray()
    entries = []
    for name, c in clips:
        entries.append((name, len(store), len(c)))
        store += bytes(v & 0xFF for v in c)

    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "ql8_snd.dat"), "wb") as f:
        f.write(bank_image(entries, len(store)))
    with open(os.path.join(out_dir, "ql8_wav.dat"), "wb") as f:
        f.write(store)
    with open(os.path.join(out_dir, "bgm.drm"), "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    print(f"{len(clips)} clips, {len(store)} bytes of samples, {len(text)} bytes of music")


if __name__ == "__main__":
    main()
