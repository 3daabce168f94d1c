#!/usr/bin/env python3
"""Writes the hostile pictures of this folder that this project made by hand
(see PROVENANCE.md): the smallest files that showed each fault."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def save(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def png_chunk(kind, data, crc=None):
    body = kind + data
    if crc is None:
        crc = zlib.crc32(body) & 0xFFFFFFFF
    return struct.pack(">I", len(data)) + body + struct.pack(">I", crc)


PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
IHDR_16x16_RGB = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0))


def png_pixels():
    return png_chunk(b"IDAT", zlib.compress(b"".join(b"\0" + bytes(48) for _ in range(16))))


# A text chunk whose length says 2 GiB in a 141-byte file.
text = b"Comment\0" + b"x" * 92
huge_text = PNG_SIGNATURE + IHDR_16x16_RGB + struct.pack(">I", 0x7FFFFFFF) + b"tEXt" + text
assert len(huge_text) == 141
save("png-text-chunk-2gib.png", huge_text)

# A good picture whose text chunk has a wrong checksum: the decoder warns.
save("png-text-bad-crc.png", PNG_SIGNATURE + IHDR_16x16_RGB + png_chunk(b"tEXt", b"Comment\0hello", crc=0)
     + png_pixels() + png_chunk(b"IEND", b""))


def jpeg_segment(marker, data):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(data) + 2) + data


def jpeg(width, height, before_frame=b""):
    """A grey baseline JPEG claiming width x height; its scan holds a few
    bytes only (a decoder fills the rest in)."""
    dqt = jpeg_segment(0xDB, b"\x00" + bytes([1]) * 64)
    sof = jpeg_segment(0xC0, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    # One code of one bit in each table: DC difference 0, AC end of block.
    dht = jpeg_segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00") + \
        jpeg_segment(0xC4, b"\x10" + bytes([1] + [0] * 15) + b"\x00")
    sos = jpeg_segment(0xDA, b"\x01\x01\x00\x00\x3f\x00")
    return b"\xff\xd8" + dqt + before_frame + sof + dht + sos + b"\x00" * 8 + b"\xff\xd9"


# 30000 x 30000 behind one 0xFF fill byte before the frame marker.
save("jpeg-fill-byte-30000.jpg", jpeg(30000, 30000, before_frame=b"\xff"))
# The same behind the standalone markers a JPEG may hold (TEM, a restart).
save("jpeg-standalone-markers-30000.jpg", jpeg(30000, 30000, before_frame=b"\xff\x01\xff\xd3"))
# An SVG picture of 20000 x 20000 behind a JPEG's first bytes.
save("jpeg-holding-svg.jpg", b"\xff\xd8\xff" + b'<svg xmlns="http://www.w3.org/2000/svg" width="20000" '
     b'height="20000"><rect width="20000" height="20000"/></svg>')
# A PNG whose header claims 30000 x 30000, for the decoder's own size check.
save("png-claims-30000.png", PNG_SIGNATURE + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 30000, 30000, 8, 2, 0, 0, 0))
     + png_pixels() + png_chunk(b"IEND", b""))


def progressive_jpeg(width, height, scans):
    """A grey progressive JPEG whose first DC scan comes again and again,
    each one with no data (a decoder fills it in)."""
    dqt = jpeg_segment(0xDB, b"\x00" + bytes([1]) * 64)
    sof = jpeg_segment(0xC2, struct.pack(">BHHB", 8, height, width, 1) + b"\x01\x11\x00")
    dht = jpeg_segment(0xC4, b"\x00" + bytes([1] + [0] * 15) + b"\x00")
    scan = jpeg_segment(0xDA, b"\x01\x01\x00\x00\x00\x00")
    return b"\xff\xd8" + dqt + sof + dht + scan * scans + b"\xff\xd9"


# 1024 x 1024 in 20,000 scans of 10 bytes each: each scan goes over the
# whole picture again.
save("jpeg-many-scans.jpg", progressive_jpeg(1024, 1024, 20000))
