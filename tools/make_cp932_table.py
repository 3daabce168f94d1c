#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes src/base/cp932_table.inc from the C library's (glibc's) CP932 converter.

Run once on a glibc system; the output is committed, so that builds whose C
library has no CP932 (the browser build) convert exactly as the desktop did:

    python3 tools/make_cp932_table.py [--out src/base/cp932_table.inc]

Every single byte and every lead/trail pair is decoded through iconv, and
every code point is encoded: the encode list holds each code point whose
code is not the first one that decodes to it (the converter's choice among
the duplicate rows, and its one-way mappings such as U+301C to 81 60).
tests/base/cp932_test.cpp compares the result with iconv again.
"""

import argparse
import ctypes
import os
import sys

LEADS = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
TRAIL_FIRST, TRAIL_LAST = 0x40, 0xFC
NONE, LEAD = 0xFFFF, 0xFFFE  # noncharacters: no byte decodes to them
TAGS = range(0xE0000, 0xE0080)  # language tags, which the converter drops

libc = ctypes.CDLL(None, use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p] + [ctypes.c_void_p] * 4
FAILED = ctypes.c_size_t(-1).value


class Converter:
    def __init__(self, to, frm):
        self.cd = libc.iconv_open(to, frm)
        if self.cd in (None, FAILED):
            sys.exit("make_cp932_table: this C library has no %s to %s converter" % (frm, to))
        self.out = ctypes.create_string_buffer(64)

    def __call__(self, data):
        """(output bytes, errno or 0)"""
        libc.iconv(self.cd, None, None, None, None)
        inb = ctypes.create_string_buffer(data, len(data))
        ip = ctypes.c_void_p(ctypes.addressof(inb))
        il = ctypes.c_size_t(len(data))
        op = ctypes.c_void_p(ctypes.addressof(self.out))
        ol = ctypes.c_size_t(len(self.out))
        r = libc.iconv(self.cd, ctypes.byref(ip), ctypes.byref(il), ctypes.byref(op), ctypes.byref(ol))
        err = ctypes.get_errno() if r == FAILED else 0
        if not err:
            libc.iconv(self.cd, None, None, ctypes.byref(op), ctypes.byref(ol))
        return self.out.raw[: len(self.out) - ol.value], err


def one_code_point(utf8):
    text = utf8.decode("utf-8")
    if len(text) != 1 or ord(text) > 0xFFFF or ord(text) in (0, NONE, LEAD):
        sys.exit("make_cp932_table: unexpected decoding %r" % text)
    return ord(text)


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--out", default=os.path.join(here, "..", "src", "base", "cp932_table.inc"))
    args = parser.parse_args()

    decode = Converter(b"UTF-8", b"CP932")
    encode = Converter(b"CP932", b"UTF-8")

    single = []
    for b in range(256):
        out, err = decode(bytes([b]))
        if err == 0:
            cp = ord(out.decode("utf-8")) if b == 0 else one_code_point(out)
            single.append(cp)
        elif err == 22:  # EINVAL: the byte begins a pair
            single.append(LEAD)
        else:
            single.append(NONE)
    if [b for b in range(256) if single[b] == LEAD] != LEADS:
        sys.exit("make_cp932_table: lead bytes are not the expected ones")

    pairs = []
    decoded = {}  # code -> code point, code < 0x100 for single bytes
    for b, cp in enumerate(single):
        if cp not in (NONE, LEAD):
            decoded[b] = cp
    for lead in LEADS:
        for trail in range(256):
            out, err = decode(bytes([lead, trail]))
            inside = TRAIL_FIRST <= trail <= TRAIL_LAST
            if err:
                if inside:
                    pairs.append(0)
                continue
            if not inside:
                sys.exit("make_cp932_table: pair %02X %02X outside the trail range" % (lead, trail))
            cp = one_code_point(out)
            pairs.append(cp)
            decoded[lead << 8 | trail] = cp

    # The encoder's answer for every code point, and what the table's rule
    # (the first code that decodes to it, then the listed choices) gives.
    first = {}
    codes_of = {}
    for code in sorted(decoded):
        cp = decoded[code]
        first.setdefault(cp, code)
        codes_of.setdefault(cp, []).append(code)
    choices = []
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        out, err = encode(chr(cp).encode("utf-8"))
        if cp in TAGS:
            if err or out:
                sys.exit("make_cp932_table: U+%04X is not dropped" % cp)
            continue
        if err:
            if cp in first:
                sys.exit("make_cp932_table: U+%04X decodes but does not encode" % cp)
            continue
        if cp > 0xFFFF or len(out) not in (1, 2):
            sys.exit("make_cp932_table: U+%04X encodes to %s" % (cp, out.hex()))
        code = int.from_bytes(out, "big")
        if len(codes_of.get(cp, [])) > 1 or first.get(cp) != code:
            choices.append((cp, code))

    with open(args.out, "w", encoding="ascii", newline="\n") as f:
        f.write("// Generated by tools/make_cp932_table.py from glibc's CP932 converter: do not edit.\n")
        f.write("// clang-format off\n\n")
        f.write("// Code point of each byte alone; kLead where the byte begins a pair, kNone\n")
        f.write("// where it is not valid.\n")
        f.write("constexpr uint16_t kSingle[256] = {\n")
        write_numbers(f, single)
        f.write("};\n\n")
        f.write("// Code point of each pair: leads 0x81-0x9F then 0xE0-0xFC, %d trails 0x%02X-0x%02X\n"
                % (TRAIL_LAST - TRAIL_FIRST + 1, TRAIL_FIRST, TRAIL_LAST))
        f.write("// each; 0 where the pair is not valid.\n")
        f.write("constexpr uint16_t kPairs[%d] = {\n" % len(pairs))
        write_numbers(f, pairs)
        f.write("};\n\n")
        f.write("// Code points that do not encode to the first code decoding to them: the\n")
        f.write("// converter's choice among duplicates, and one-way mappings (code point, code).\n")
        f.write("constexpr uint16_t kEncodeChoices[%d][2] = {\n" % len(choices))
        for i in range(0, len(choices), 6):
            f.write("  " + " ".join("{0x%04X, 0x%04X}," % c for c in choices[i:i + 6]) + "\n")
        f.write("};\n")
    print("make_cp932_table: %d single bytes, %d pairs, %d encode choices -> %s"
          % (sum(1 for c in single if c not in (NONE, LEAD)), sum(1 for c in pairs if c), len(choices), args.out))


def write_numbers(f, values):
    for i in range(0, len(values), 12):
        f.write("  " + " ".join("0x%04X," % v for v in values[i:i + 12]) + "\n")


if __name__ == "__main__":
    main()
