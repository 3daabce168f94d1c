# SPDX-License-Identifier: MIT
"""Tunes: standard MIDI files, format 1. Part of tools/make_assets.py."""

import struct

from .random_source import *  # noqa: F401,F403
from .pictures import *  # noqa: F401,F403
from .font import *  # noqa: F401,F403
from .sprites import *  # noqa: F401,F403
from .tiles import *  # noqa: F401,F403
from .sheets import *  # noqa: F401,F403
from .sounds import *  # noqa: F401,F403

# ---------------------------------------------------------------------------
# Tunes: standard MIDI file, format 1.

PPQ = 480


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track(events, end=0):
    """events: (tick, order, bytes); returns an MTrk chunk ending at `end` or later."""
    events = sorted(events, key=lambda e: (e[0], e[1]))
    body, last = bytearray(), 0
    for (tick, _, data) in events:
        body += vlq(tick - last) + data
        last = tick
    body += vlq(max(0, end - last)) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def meta_name(name):
    raw = name.encode("ascii")
    return (0, 0, b"\xFF\x03" + vlq(len(raw)) + raw)


def note_events(ch, start, length, note, vel):
    return [(start, 2, bytes((0x90 | ch, note, vel))),
            (start + length, 1, bytes((0x80 | ch, note, 0)))]


MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]


def compose(song):
    """A 32-bar tune: melody (ch 1), bass (ch 2), chords (ch 3), drums (ch 10)."""
    rnd = Lcg(song["seed"])
    scale, root = song["scale"], song["root"]
    prog = song["progression"]          # scale degrees, one per bar, 8 bars
    bar = PPQ * 4
    rhythms = [[2, 2, 2, 2], [1, 1, 2, 2, 2], [3, 1, 2, 2], [2, 1, 1, 4], [1, 1, 1, 1, 2, 2],
               [4, 2, 2], [2, 2, 4], [1, 1, 2, 1, 1, 2]]   # in eighths, each sums to 8

    def degree_note(deg, octave):
        return root + 12 * octave + scale[deg % 7] + 12 * (deg // 7)

    def phrase(seed_shift, cadence):
        r = Lcg(song["seed"] + seed_shift)
        out, pos = [], 7 + 2              # scale position (degree index), starting on the third
        for b in range(4):
            chord = prog[(seed_shift + b) % len(prog)]
            rh = rhythms[r.below(len(rhythms))]
            t = 0
            for j, d in enumerate(rh):
                strong = t % 4 == 0
                if strong:
                    # land on a chord tone near where the line is
                    choices = [chord + 7, chord + 9, chord + 11, chord + 14]
                    pos = min(choices, key=lambda c: abs(c - pos) + r.below(3))
                else:
                    pos += (1 if r.below(2) else -1) * (1 + r.below(2) // 1 % 2)
                    pos = max(5, min(15, pos))
                if cadence and b == 3 and j == len(rh) - 1:
                    pos = 7
                out.append((b * bar + t * PPQ // 2, d * PPQ // 2, pos))
                t += d
        return out

    a = phrase(0, False)
    a_end = phrase(4, True)
    b_part = phrase(11, False)
    sections = [a, a_end, b_part, a_end]
    melody, bass, chords, drums = [], [], [], []
    for sec_i in range(8):
        base = sec_i * 4 * bar
        part = sections[sec_i % 4]
        if sec_i in (2, 6):
            part = [(t, d, p + 2) for (t, d, p) in part]   # the bridge sits higher
        for (t, d, p) in part:
            melody += note_events(0, base + t, d - 30, degree_note(p, 1), 100)
        for b in range(4):
            deg = prog[(sec_i * 4 + b) % len(prog)]
            start = base + b * bar
            rn = degree_note(deg, -1)
            for k, off in enumerate((0, 7, 12, 7) if sec_i % 2 else (0, 0, 7, 0)):
                bass += note_events(1, start + k * PPQ, PPQ - 40, rn + off, 96)
            for iv in (0, 2, 4):
                chords += note_events(2, start, bar - 60, degree_note(deg + iv, 0), 52)
            for q in range(8):
                t = start + q * PPQ // 2
                drums += note_events(9, t, 60, 42, 70 if q % 2 else 90)
                if q in (0, 4) or (song["busy"] and q == 5):
                    drums += note_events(9, t, 60, 36, 110)
                if q in (2, 6):
                    drums += note_events(9, t, 60, 38, 100)
            if b == 0 and sec_i % 2 == 0:
                drums += note_events(9, start, 120, 49, 100)
    total = 32 * bar
    tempo = []
    for (at_bar, bpm) in song["tempi"]:
        us = int(round(60000000 / bpm))
        tempo.append((at_bar * bar, 1, b"\xFF\x51\x03" + us.to_bytes(3, "big")))
    conductor = [meta_name(song["name"]), (0, 0, b"\xFF\x58\x04\x04\x02\x18\x08")] + tempo

    def prog_change(ch, p):
        return (0, 1, bytes((0xC0 | ch, p)))

    tracks = [
        track(conductor, end=total),   # the song ends with its last bar
        track([meta_name("Melody"), prog_change(0, song["lead"])] + melody),
        track([meta_name("Bass"), prog_change(1, song["bass"])] + bass),
        track([meta_name("Chords"), prog_change(2, song["pad"]),
               (0, 1, bytes((0xB2, 7, 70)))] + chords),
        track([meta_name("Drums")] + drums),
    ]
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
    seconds = 0.0
    marks = song["tempi"] + [(32, None)]
    for i in range(len(marks) - 1):
        seconds += (marks[i + 1][0] - marks[i][0]) * 4 * 60.0 / marks[i][1]
    assert seconds >= 45.0, (song["name"], seconds)
    return header + b"".join(tracks), seconds
