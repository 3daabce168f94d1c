# SPDX-License-Identifier: MIT
"""Sounds: 16-bit mono, 22050 Hz. Part of tools/make_assets.py."""

import math
import struct

from .random_source import *  # noqa: F401,F403
from .pictures import *  # noqa: F401,F403
from .font import *  # noqa: F401,F403
from .sprites import *  # noqa: F401,F403
from .tiles import *  # noqa: F401,F403
from .sheets import *  # noqa: F401,F403

# ---------------------------------------------------------------------------
# Sounds: 16-bit mono, 22050 Hz.

RATE = 22050


def wav(samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767)))))
                    for s in samples)
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
        struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def square(phase, duty=0.5):
    return 1.0 if (phase % 1.0) < duty else -1.0


def tone_sweep(f0, f1, dur, vol, duty=0.5, shape="square", curve=1.0):
    n = int(dur * RATE)
    out, phase = [], 0.0
    for i in range(n):
        t = i / float(n)
        f = f0 + (f1 - f0) * (t ** curve)
        phase += f / RATE
        env = vol * (1.0 - t) ** 1.5 * min(1.0, i / 60.0)
        v = square(phase, duty) if shape == "square" else math.sin(2 * math.pi * phase)
        out.append(v * env)
    return out


def notes(seq, vol, duty=0.5, shape="square", gap=0.01):
    """seq: (frequency, seconds) pairs played one after another."""
    out = []
    for (f, d) in seq:
        n = int(d * RATE)
        phase = 0.0
        for i in range(n):
            phase += f / RATE
            t = i / float(n)
            env = vol * min(1.0, i / 80.0) * (1.0 - 0.6 * t) * min(1.0, (n - i) / 200.0)
            if i > n - int(gap * RATE):
                env = 0.0
            if shape == "square":
                v = square(phase, duty)
            else:
                v = math.sin(2 * math.pi * phase) + 0.3 * math.sin(4 * math.pi * phase)
            out.append(v * env)
    return out


def noise_burst(dur, vol, seed, lowpass=0.3):
    rnd = Lcg(seed)
    n = int(dur * RATE)
    out, y = [], 0.0
    for i in range(n):
        x = rnd.unit() * 2 - 1
        y += lowpass * (x - y)
        out.append(y * vol * (1.0 - i / float(n)) ** 2)
    return out


def add(a, b):
    n = max(len(a), len(b))
    return [(a[i] if i < len(a) else 0.0) + (b[i] if i < len(b) else 0.0) for i in range(n)]


def hz(midi_note):
    return 440.0 * 2 ** ((midi_note - 69) / 12.0)


def make_sounds(pitch):
    """pitch shifts the whole set by semitones, so each game sounds its own."""
    k = 2 ** (pitch / 12.0)
    s = {}
    s["jump"] = tone_sweep(320 * k, 980 * k, 0.16, 0.45, duty=0.25, curve=0.6)
    s["stomp"] = add(tone_sweep(260 * k, 60 * k, 0.14, 0.6, shape="sine"),
                     noise_burst(0.08, 0.5, 77, 0.2))
    root = 72 + pitch
    s["clear"] = notes([(hz(root), 0.12), (hz(root + 4), 0.12), (hz(root + 7), 0.12),
                        (hz(root + 12), 0.24), (hz(root + 7), 0.12), (hz(root + 12), 0.6)],
                       0.35, duty=0.5)
    s["miss"] = notes([(hz(root - 5), 0.16), (hz(root - 6), 0.16), (hz(root - 7), 0.16),
                       (hz(root - 12), 0.5)], 0.35, duty=0.25)
    s["cursor"] = tone_sweep(1500 * k, 1400 * k, 0.035, 0.35, duty=0.5)
    s["decide"] = add(notes([(hz(root + 9), 0.09), (hz(root + 16), 0.3)], 0.35, shape="sine"),
                      [])
    return s
