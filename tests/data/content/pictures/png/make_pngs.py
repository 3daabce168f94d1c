#!/usr/bin/env python3
"""Writes the PNG pictures of this folder: every colour type and bit depth the
format allows, interlaced and not, with and without transparency and the
usual ancillary chunks. Sample k of pixel (x, y) is
(x * 37 + y * 91 + k * 53) masked to the bit depth (a palette index is the
same value modulo the palette's size; palette entry i is (i * 7, i * 13, i * 29)
modulo 256)."""
import os
import struct
import zlib

W, H = 13, 7


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def sample(x, y, k, depth):
    return (x * 37 + y * 91 + k * 53) & ((1 << depth) - 1)


def row_bytes(values, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in values)
    if depth == 8:
        return bytes(values)
    out, acc, bits = bytearray(), 0, 0
    for v in values:
        acc = (acc << depth) | v
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def pixel(x, y, ctype, depth, palette_size):
    values = [sample(x, y, k, depth) for k in range(CHANNELS[ctype])]
    if ctype == 3:
        values = [values[0] % palette_size]
    return values


def image_data(ctype, depth, interlaced, palette_size):
    raw = bytearray()
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        xs = list(range(x0, W, dx))
        if not xs:
            continue
        for y in range(y0, H, dy):
            values = []
            for x in xs:
                values += pixel(x, y, ctype, depth, palette_size)
            raw += b"\0" + row_bytes(values, depth)
    return zlib.compress(bytes(raw))


def write(name, ctype, depth, interlaced=False, trns=None, extra=()):
    palette_size = min(1 << depth, 256) if ctype == 3 else 0
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, depth, ctype, 0, 0, 1 if interlaced else 0))
    for kind, data in extra:
        out += chunk(kind, data)
    if ctype == 3:
        out += chunk(b"PLTE", bytes(v for i in range(palette_size) for v in ((i * 7) % 256, (i * 13) % 256, (i * 29) % 256)))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    out += chunk(b"IDAT", image_data(ctype, depth, interlaced, palette_size))
    out += chunk(b"IEND", b"")
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), name), "wb") as f:
        f.write(out)


for d in (1, 2, 4, 8, 16):
    write(f"gray{d}.png", 0, d)
for d in (1, 2, 4, 8):
    write(f"palette{d}.png", 3, d)
for d in (8, 16):
    write(f"rgb{d}.png", 2, d)
    write(f"graya{d}.png", 4, d)
    write(f"rgba{d}.png", 6, d)
write("rgb8-interlaced.png", 2, 8, interlaced=True)
write("palette4-interlaced.png", 3, 4, interlaced=True)
write("palette8-trns.png", 3, 8, trns=bytes(range(0, 256, 3)))
write("rgb8-trns.png", 2, 8, trns=struct.pack(">HHH", 37, 90, 143))
write("gray8-trns.png", 0, 8, trns=struct.pack(">H", 37))
write("rgb8-ancillary.png", 2, 8, extra=[(b"gAMA", struct.pack(">I", 45455)),
                                           (b"sRGB", b"\0"),
                                           (b"pHYs", struct.pack(">IIB", 2835, 2835, 1)),
                                           (b"tEXt", b"Comment\0made for the picture tests"),
                                           (b"zTXt", b"Note\0\0" + zlib.compress(b"compressed text" * 10))])
write("rgb16-gamma.png", 2, 16, extra=[(b"gAMA", struct.pack(">I", 100000))])
