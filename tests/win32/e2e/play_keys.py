#!/usr/bin/env python3
"""Holds the keys of a key timeline with xdotool in real time, one tick every 24 ms.

    play_keys.py TIMELINE [TICKS]

The timeline's lines are "T KEY..." (from tick T on exactly these keys are held); its first
line's tick is now. Holding ends after TICKS ticks from there (or the last line), with
every key let go. Prints how far behind its ticks the script fell at most, in ms.
"""
import subprocess
import sys
import time

TICK_S = 0.024
NAMES = {"SPACE": "space", "UP": "Up", "DOWN": "Down", "LEFT": "Left", "RIGHT": "Right",
         "ESC": "Escape", "RETURN": "Return", "SHIFT": "Shift_L"}


def key_name(k):
    return NAMES.get(k, k.lower())


def main():
    lines = []
    for raw in open(sys.argv[1]):
        raw = raw.split("#", 1)[0].split()
        if raw and raw[1:2] != ["press"]:
            lines.append((int(raw[0]), [key_name(k) for k in raw[1:]]))
    first = lines[0][0]
    end = first + int(sys.argv[2]) if len(sys.argv) > 2 else lines[-1][0] + 1
    start = time.monotonic()
    held = set()
    behind = 0.0
    for tick, keys in lines + [(end, [])]:
        if tick > end:
            break
        due = start + (tick - first) * TICK_S
        now = time.monotonic()
        if due > now:
            time.sleep(due - now)
        behind = max(behind, time.monotonic() - due)
        up = sorted(held - set(keys))
        down = [k for k in keys if k not in held]
        if up:
            subprocess.run(["xdotool", "keyup"] + up, check=True)
        if down:
            subprocess.run(["xdotool", "keydown"] + down, check=True)
        held = set(keys)
    print(f"{behind * 1000:.0f}")


if __name__ == "__main__":
    main()
