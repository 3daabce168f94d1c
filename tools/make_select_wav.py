#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the built-in menu sound, data/system/select.wav.

Standard library only and deterministic: the same run gives the same bytes.
A short bright "tick-ting": two sine partials an octave and a fifth apart,
a fast attack and an exponential decay, 16-bit mono at 22050 Hz.

    python3 tools/make_select_wav.py [--out FILE]
"""

import argparse
import math
import os
import struct

RATE = 22050
SECONDS = 0.09


def samples():
    n = int(RATE * SECONDS)
    out = []
    for i in range(n):
        t = i / RATE
        attack = min(1.0, t / 0.002)
        env = attack * math.exp(-t * 38.0)
        # The pitch steps up after 20 ms, which reads as a menu "select".
        f = 1046.5 if t < 0.02 else 1568.0
        v = 0.42 * env * (math.sin(2 * math.pi * f * t) + 0.35 * math.sin(2 * math.pi * 2 * f * t))
        out.append(max(-32767, min(32767, int(round(v * 32767)))))
    return out


def wav_bytes(data):
    pcm = struct.pack("<%dh" % len(data), *data)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(pcm)) + pcm
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(here, "..", "data", "system", "select.wav"))
    args = ap.parse_args()
    with open(args.out, "wb") as f:
        f.write(wav_bytes(samples()))


if __name__ == "__main__":
    main()
