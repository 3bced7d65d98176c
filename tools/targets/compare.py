#!/usr/bin/env python3
"""Compares one target's run of a timeline with the reference run, byte for byte (the
frames picture for picture: the same palette and pixels, however compressed).

    tools/targets/compare.py [--prune] REF_DIR OTHER_DIR

Each directory holds what hg-run wrote: trace.txt, audio.wav, frames/frame-NNNNNN.png,
stdout.txt, log.txt (its standard error), run/ (the run directory it was given, with the
data files) and, when the run kept one, settings.cfg. Standard error is compared with each
run's own directory named alike, and the run directory file for file: a run that failed to
write a file, or left one behind, differs. Prints one line per output (the same, or where the first
difference lies) and exits with 1 when anything differs. --prune deletes OTHER_DIR's frames
that are the same as REF_DIR's, so that only the differing ones stay to be looked at.
"""
import os
import sys
import zlib

SOUND_BLOCK = 2048  # samples the game sends to the wave device at a time
RING_BLOCKS = 64  # the trace's blk_cont counts the blocks sent, modulo the ring's size
WAV_HEADER = 44
FRAMES_LISTED = 8


def read(path):
    with open(path, "rb") as f:
        return f.read()


def fields(line):
    return [item.split("=", 1) for item in line.split()]


def first_difference(a, b):
    """The index of the first byte where a and b differ (the shorter one's length if none)."""
    n = min(len(a), len(b))
    step = 1 << 16
    at = 0
    while at < n and a[at:at + step] == b[at:at + step]:
        at += step
    while at < n and a[at] == b[at]:
        at += 1
    return at


def compare_trace(ref, other):
    a = read(os.path.join(ref, "trace.txt")).decode().splitlines()
    b = read(os.path.join(other, "trace.txt")).decode().splitlines()
    for line_a, line_b in zip(a, b):
        if line_a == line_b:
            continue
        fa, fb = fields(line_a), fields(line_b)
        frame = dict(fa).get("frame", "?")
        for (key_a, value_a), (key_b, value_b) in zip(fa, fb):
            if key_a != key_b:
                return False, f"differs from frame {frame}: field {key_a} against field {key_b}"
            if value_a != value_b:
                return False, (f"differs from frame {frame}: "
                               f"{key_a}={value_a} against {key_b}={value_b}")
        return False, f"differs from frame {frame}: {len(fa)} fields against {len(fb)}"
    if len(a) != len(b):
        return False, f"differs: {len(a)} frames against {len(b)}"
    return True, f"same ({len(a):,} frames)"


def frame_of_block(trace_lines, blocks, block):
    """The frame that sent the given block; blocks is the number the whole run sent."""
    counts = [int(dict(fields(line)).get("blk_cont", 0)) for line in trace_lines]
    # Counted back from the end, so that the blocks sent at set-up fall to frame 0.
    sent_after = 0
    after = [0] * len(counts)
    for f in range(len(counts) - 1, 0, -1):
        sent_after += (counts[f] - counts[f - 1]) % RING_BLOCKS
        after[f - 1] = sent_after
    for f, later in enumerate(after):
        if blocks - later > block:
            return f
    return len(counts) - 1


def compare_audio(ref, other):
    a = read(os.path.join(ref, "audio.wav"))
    b = read(os.path.join(other, "audio.wav"))
    samples = len(a) - WAV_HEADER
    if a == b:
        return True, f"same ({samples:,} samples)"
    at = first_difference(a, b)
    if at < WAV_HEADER:
        return False, f"differs in the header: {samples:,} samples against {len(b) - WAV_HEADER:,}"
    sample = at - WAV_HEADER
    if at >= min(len(a), len(b)):
        return False, f"differs: {samples:,} samples against {len(b) - WAV_HEADER:,}"
    trace = read(os.path.join(ref, "trace.txt")).decode().splitlines()
    frame = frame_of_block(trace, samples // SOUND_BLOCK, sample // SOUND_BLOCK)
    return False, f"differs from sample {sample:,} (sent in frame {frame}): {a[at]} against {b[at]}"


def png_picture(data):
    """The width, height, palette and palette indices of one of hg-run's PNGs (rows
    unfiltered), whatever their compression: a target without zlib stores them."""
    at = 8
    width = height = 0
    palette = idat = b""
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind = data[at + 4:at + 8]
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[:4], "big"), int.from_bytes(body[4:8], "big")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    try:
        raw = zlib.decompress(idat)
    except zlib.error:
        return None
    rows = [raw[y * (width + 1):(y + 1) * (width + 1)] for y in range(height)]
    if any(row[:1] != b"\0" for row in rows):
        return None
    return width, height, palette, [row[1:] for row in rows]


def pixel_difference(pa, pb):
    if pa is None or pb is None or pa[:2] != pb[:2]:
        return "the files differ"
    if pa[2] != pb[2]:
        return "the palettes differ"
    xs, ys = [], []
    for y, (row_a, row_b) in enumerate(zip(pa[3], pb[3])):
        for x in range(len(row_a)):
            if row_a[x] != row_b[x]:
                xs.append(x)
                ys.append(y)
    return f"{len(xs)} pixels in x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}"


def compare_frames(ref, other, prune):
    da, db = os.path.join(ref, "frames"), os.path.join(other, "frames")
    names_a, names_b = set(os.listdir(da)), set(os.listdir(db))
    differing = []
    why = ""
    for name in sorted(names_a | names_b):
        if name in names_a and name in names_b:
            a, b = read(os.path.join(da, name)), read(os.path.join(db, name))
            pa, pb = png_picture(a), png_picture(b)
            if a == b or (pa is not None and pa == pb):
                if prune:
                    os.remove(os.path.join(db, name))
                continue
            why = why or pixel_difference(pa, pb)
        else:
            why = why or "written by one run only"
        differing.append(int(name[6:12]))
    if not differing:
        return True, f"same ({len(names_a):,} frames)"
    listed = ", ".join(str(f) for f in differing[:FRAMES_LISTED])
    more = ", ..." if len(differing) > FRAMES_LISTED else ""
    total = len(names_a | names_b)
    return False, (f"{len(differing)} of {total:,} frames differ ({listed}{more}); "
                   f"frame {differing[0]}: {why}")


def compare_settings(ref, other):
    pa, pb = os.path.join(ref, "settings.cfg"), os.path.join(other, "settings.cfg")
    if not os.path.exists(pa) and not os.path.exists(pb):
        return True, "none written"
    if not os.path.exists(pa) or not os.path.exists(pb):
        return False, "written by one run only"
    a, b = read(pa), read(pb)
    if a == b:
        return True, f"same ({len(a)} bytes)"
    at = first_difference(a, b)
    return False, f"differs from byte {at}: {a.hex()} against {b.hex()}"


def text_of(run, name, run_dir_named=False):
    """A file of the run's as bytes (none: empty), its own directory named DIR if asked."""
    path = os.path.join(run, name)
    text = read(path) if os.path.exists(path) else b""
    return text.replace(run.encode(), b"DIR") if run_dir_named else text


def compare_lines(a, b):
    if a == b:
        return True, f"same ({len(a.splitlines())} lines)"
    lines_a = a.decode(errors="replace").splitlines()
    lines_b = b.decode(errors="replace").splitlines()
    for line_a, line_b in zip(lines_a, lines_b):
        if line_a != line_b:
            return False, f"differs: {line_a!r} against {line_b!r}"
    return False, f"differs: {len(lines_a)} lines against {len(lines_b)}"


def compare_output(ref, other):
    """What hg-run printed: a recording's lap times and state hash, for --verify."""
    return compare_lines(text_of(ref, "stdout.txt"), text_of(other, "stdout.txt"))


def compare_log(ref, other):
    """What hg-run said on standard error, each run's own directory named alike."""
    return compare_lines(text_of(ref, "log.txt", True), text_of(other, "log.txt", True))


def files_under(top):
    found = {}
    for root, _, names in os.walk(top):
        for name in names:
            path = os.path.join(root, name)
            found[os.path.relpath(path, top)] = path
    return found


def compare_run_dir(ref, other):
    """The run directory after the run: the same files with the same bytes."""
    fa, fb = files_under(os.path.join(ref, "run")), files_under(os.path.join(other, "run"))
    if fa.keys() != fb.keys():
        only_a = sorted(fa.keys() - fb.keys())
        only_b = sorted(fb.keys() - fa.keys())
        return False, f"differs: only in the reference {only_a}, only in this run {only_b}"
    for name in sorted(fa):
        if read(fa[name]) != read(fb[name]):
            return False, f"differs: {name}"
    return True, f"same ({len(fa)} files)"


def main():
    args = sys.argv[1:]
    prune = args[:1] == ["--prune"]
    if prune:
        args = args[1:]
    if len(args) != 2:
        sys.exit("usage: compare.py [--prune] REF_DIR OTHER_DIR")
    ref, other = args
    same = True
    for what, compare in (("trace", compare_trace),
                          ("frames", lambda a, b: compare_frames(a, b, prune)),
                          ("audio", compare_audio), ("settings", compare_settings),
                          ("output", compare_output), ("log", compare_log),
                          ("run dir", compare_run_dir)):
        ok, message = compare(ref, other)
        print(f"  {what:9}{message}" if ok else f"  {what:9}{message}  <-- DIFFERS")
        same = same and ok
    sys.exit(0 if same else 1)


main()
