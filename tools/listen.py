#!/usr/bin/env python3
"""Writes WAV files to listen to the sound bank and the music, mixed as the game mixes them.

    tools/listen.py OUT_DIR [DATA_DIR]      (DATA_DIR default: data/)

OUT_DIR gets one WAV file per clip of the bank (fx_<NAME>.wav), 30 seconds of each music
title (music_<TITLE>.wav) and 30 seconds of the race music with the race's effects started
over it at block starts (race_mix.wav). The music is read from bgm.drm exactly as the game
reads it: each instrument steps through its own lines one beat at a time, hands over to its
next line when a run of beats ends, and goes back to the "(" when it reaches ")". One beat is
256 samples, eight beats make a 2,048-sample block, the instruments of a beat are mixed in
order of first appearance, and every clip is added onto the unsigned samples with saturation
at 0 and 255. For each file the peak, RMS and saturated-sample count are printed.
"""

import math
import os
import struct
import sys
import wave

SR = 11025
BEAT = 256
BLOCK = 2048
SECONDS = 30


def read_bank(data_dir):
    with open(os.path.join(data_dir, "ql8_snd.dat"), "rb") as f:
        img = f.read(1536).ljust(1536, b"\0")
    with open(os.path.join(data_dir, "ql8_wav.dat"), "rb") as f:
        store = f.read()
    count = struct.unpack_from("<i", img, 320)[0]
    clips = {}
    for n in range(count):
        offset, length, _block, _mask, name = struct.unpack_from("<iiii12s", img, 328 + 28 * n)
        name = name.split(b"\0")[0].decode("ascii")
        raw = store[offset:offset + length]
        clips[name] = [b - 256 if b >= 128 else b for b in raw]
    return clips


WORD = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_")
BLANK = set(b" \t\r\n")


def at(s, p):
    """The byte at p; past the end of the text reads as the block's end."""
    return s[p] if p < len(s) else ord("}")


def skip(s, p):
    while at(s, p) in BLANK:
        p += 1
    return p


def comp(s, p, name):
    """The word at p equals name: blanks before and inside skipped, nothing may follow."""
    p = skip(s, p)
    k = 0
    while k < len(name) and at(s, p) in WORD and at(s, p) == name[k]:
        p = skip(s, p + 1)
        k += 1
    return k == len(name) and at(s, p) not in WORD


def unal(s, p):
    """The first position after the word at p that is neither blank nor word."""
    p = skip(s, p)
    while at(s, p) in WORD:
        p = skip(s, p + 1)
    return p


def word(s, p):
    out = bytearray()
    p = skip(s, p)
    while at(s, p) in WORD:
        out.append(at(s, p))
        p += 1
    return bytes(out).upper()


class Reader:
    """The game's reading of one title: its instruments and their read positions."""

    def __init__(self, text, title):
        p = skip(text, 0)
        while p < len(text) and at(text, p) != ord("]") and not comp(text, p, title.encode()):
            p = skip(text, p + 1)
        assert p < len(text) and at(text, p) != ord("]"), title
        self.b = text[unal(text, p):]
        self.inst = []
        q = 0
        while at(self.b, q) != ord("}"):
            q = skip(self.b, q)
            while at(self.b, q) != ord("}") and at(self.b, q) not in WORD:
                q = skip(self.b, q + 1)
            if at(self.b, q) == ord("}"):
                break
            name = word(self.b, q)
            if name not in [n for n, _ in self.inst]:
                self.inst.append([name, 0])
            q = skip(self.b, unal(self.b, q))

    def search(self, p, name):
        b = self.b
        p = skip(b, p)
        rounds = 0
        while at(b, p) != ord("}") and not comp(b, p, name):
            if at(b, p) == ord(")"):
                rounds += 1
                assert rounds < 3, name  # the name is missing from the repeated section
                while p > 0 and at(b, p) != ord("("):
                    p -= 1
            p = skip(b, p + 1)
        return p

    def bang(self, i):
        """One beat of instrument i: True for a hit."""
        b = self.b
        name, p = self.inst[i]
        p = skip(b, p)
        if at(b, p) in WORD or at(b, p) in b"{}()+-":
            p = unal(b, self.search(p, name))
        if at(b, p) == ord("}"):
            self.inst[i][1] = p
            return False
        self.inst[i][1] = p + 1
        return at(b, p) == ord("@")


def add(buf, at, clip):
    for i, v in enumerate(clip):
        if at + i < len(buf):
            buf[at + i] = min(255, max(0, buf[at + i] + v))


def play(text, title, clips, blocks, effects=()):
    """The title's first `blocks` blocks; effects: (block, name) started at a block start."""
    r = Reader(text, title)
    buf = [0x80] * (blocks * BLOCK)
    starts = {}
    for b, name in effects:
        starts.setdefault(b, []).append(name)
    for b in range(blocks):
        for j in range(8):
            for i in range(len(r.inst)):
                if r.bang(i):
                    name = r.inst[i][0].decode()
                    if name in clips:
                        add(buf, b * BLOCK + j * BEAT, clips[name])
        for name in starts.get(b, ()):
            add(buf, b * BLOCK, clips[name])
    return buf


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(SR)
        w.writeframes(bytes(samples))
    peak = max(abs(s - 128) for s in samples)
    rms = math.sqrt(sum((s - 128) ** 2 for s in samples) / len(samples))
    clipped = sum(1 for s in samples if s in (0, 255))
    print(f"{os.path.basename(path):24s} {len(samples) / SR:6.2f} s  peak {peak:3d}  "
          f"rms {rms:5.1f}  saturated {clipped}")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out_dir = sys.argv[1]
    data_dir = sys.argv[2] if len(sys.argv) > 2 else "data"
    os.makedirs(out_dir, exist_ok=True)
    clips = read_bank(data_dir)
    with open(os.path.join(data_dir, "bgm.drm"), "rb") as f:
        text = f.read()

    for name, clip in clips.items():
        write_wav(os.path.join(out_dir, f"fx_{name}.wav"), [(v + 128) & 0xFF for v in clip])
    blocks = math.ceil(SECONDS * SR / BLOCK)
    for title in ("OPENING", "PLAY"):
        write_wav(os.path.join(out_dir, f"music_{title}.wav"), play(text, title, clips, blocks))

    # A lap in a hurry: the start signal, wall scrapes in consecutive blocks, a new record
    # at the goal line (record and goal in the same block), a confirm blip.
    race = [(10, "QL8_STT"), (40, "QL8_GON"), (41, "QL8_GON"), (42, "QL8_GON"),
            (70, "QL8_CON"), (70, "QL8_GOL"), (90, "QL8_GON"), (90, "QL8_BTM"),
            (120, "QL8_CON"), (120, "QL8_GON")]
    write_wav(os.path.join(out_dir, "race_mix.wav"), play(text, "PLAY", clips, blocks, race))


if __name__ == "__main__":
    main()
