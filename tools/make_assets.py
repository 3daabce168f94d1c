#!/usr/bin/env python3
"""Makes the bundled games from code: sheet pictures, sounds, tunes, game files.

Standard library only, and deterministic: the same run gives the same bytes,
so the committed files under games/ can be checked against a fresh run.

    python3 tools/make_assets.py [--out DIR]     (DIR defaults to games/)

Writes DIR/demo, DIR/sky and DIR/skin.
"""

import argparse
import math
import os
import struct
import sys

# ---------------------------------------------------------------------------
# Small deterministic random source (no dependence on Python's own generator).


class Lcg:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state

    def below(self, n):
        return (self.next() >> 8) % n

    def unit(self):
        return (self.next() >> 8) / float(1 << 24)


# ---------------------------------------------------------------------------
# Pictures


class Image:
    def __init__(self, w, h, fill=(0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x, y, w, h, c):
        for yy in range(max(0, y), min(self.h, y + h)):
            row = self.px[yy]
            for xx in range(max(0, x), min(self.w, x + w)):
                row[xx] = c

    def frame(self, x, y, w, h, c):
        self.rect(x, y, w, 1, c)
        self.rect(x, y + h - 1, w, 1, c)
        self.rect(x, y, 1, h, c)
        self.rect(x + w - 1, y, 1, h, c)

    def ellipse(self, cx, cy, rx, ry, c):
        for yy in range(int(cy - ry) - 1, int(cy + ry) + 2):
            for xx in range(int(cx - rx) - 1, int(cx + rx) + 2):
                dx = (xx + 0.5 - cx) / rx
                dy = (yy + 0.5 - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    self.set(xx, yy, c)

    def paste(self, src, x, y):
        for yy in range(src.h):
            for xx in range(src.w):
                self.set(x + xx, y + yy, src.px[yy][xx])

    def crop(self, x, y, w, h):
        out = Image(w, h)
        for yy in range(h):
            for xx in range(w):
                out.px[yy][xx] = self.px[y + yy][x + xx]
        return out

    def bmp(self):
        """24-bit bottom-up BMP."""
        stride = (self.w * 3 + 3) & ~3
        pad = b"\0" * (stride - self.w * 3)
        body = bytearray()
        for y in range(self.h - 1, -1, -1):
            for (r, g, b) in self.px[y]:
                body += bytes((b, g, r))
            body += pad
        header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(body),
                           2835, 2835, 0, 0)
        return header + info + bytes(body)


def shade(c, f):
    return tuple(max(0, min(255, int(round(v * f)))) for v in c)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


# ---------------------------------------------------------------------------
# Pixel font, 5 x 7, for the menu pictures and skins.

FONT = {
    "A": ".###.#...##...#######...##...##...#", "B": "####.#...##...#####.#...##...#####.",
    "C": ".###.#...##....#....#....#...#.###.", "D": "####.#...##...##...##...##...#####.",
    "E": "######....#....####.#....#....#####", "F": "######....#....####.#....#....#....",
    "G": ".###.#...##....#.####...##...#.####", "H": "#...##...##...#######...##...##...#",
    "I": ".###...#....#....#....#....#...###.", "J": "..###...#....#....#....##..#..##...",
    "K": "#...##..#.#.#..##...#.#..#..#.#...#", "L": "#....#....#....#....#....#....#####",
    "M": "#...###.###.#.##.#.##...##...##...#", "N": "#...##...###..##.#.##..###...##...#",
    "O": ".###.#...##...##...##...##...#.###.", "P": "####.#...##...#####.#....#....#....",
    "Q": ".###.#...##...##...##.#.##..#..##.#", "R": "####.#...##...#####.#.#..#..#.#...#",
    "S": ".#####....#.....###.....#....#####.", "T": "#####..#....#....#....#....#....#..",
    "U": "#...##...##...##...##...##...#.###.", "V": "#...##...##...##...##...#.#.#...#..",
    "W": "#...##...##...##.#.##.#.##.#..#.#..", "X": "#...##...#.#.#...#...#.#.#...##...#",
    "Y": "#...##...#.#.#...#....#....#....#..", "Z": "#####....#...#...#...#...#....#####",
    "!": "..#....#....#....#....#.........#..", " ": "." * 35,
    "0": ".###.#...##..###.#.###..##...#.###.", "1": "..#...##....#....#....#....#...###.",
    "2": ".###.#...#....#...#...#...#...#####", "-": "................###................",
}


def text_width(text, scale):
    return len(text) * 6 * scale - scale


def draw_text(img, x, y, text, scale, color, shadow=None):
    for layer in ((shadow, scale), (color, 0)) if shadow else ((color, 0),):
        col, off = layer
        cx = x + off
        for ch in text:
            g = FONT[ch]
            for gy in range(7):
                for gx in range(5):
                    if g[gy * 5 + gx] == "#":
                        img.rect(cx + gx * scale, y + off + gy * scale, scale, scale, col)
            cx += 6 * scale


def draw_text_outlined(img, x, y, text, scale, color, outline):
    for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1), (-1, -1), (1, 1), (1, -1), (-1, 1)):
        draw_text(img, x + dx, y + dy, text, scale, outline)
    draw_text(img, x, y, text, scale, color)


# ---------------------------------------------------------------------------
# Actor sprites: 16 x 16 art drawn at twice the size; '.' is transparent.

HERO_TOP = [
    "......KKKKK.....",
    "....KKGGGGGKK...",
    "...KGGGGGGGGGK..",
    "..KGGGGGGGGGGK..",
    "..KGGGKKKKKKKK..",
    "..KGGKSSSSWKSK..",
    "..KGGKSSSSWKSK..",
    "...KGKSSSSSSSK..",
    "....KKKSSSSKK...",
]

HERO_STAND = HERO_TOP + [
    "...KOOOOOOOOK...",
    "..KSKBBBBBBKSK..",
    "..KSKBBYBBBKSK..",
    "...KKBBBBBBKK...",
    "....KBBKKBBK....",
    "...KNNNK.KNNNK..",
    "...KKKKK.KKKKK..",
]

HERO_WALK = HERO_TOP + [
    "...KOOOOOOOOK...",
    "..KBBBBBBBKSK...",
    ".KSKBBYBBBKSK...",
    ".KSKBBBBBBBKK...",
    "..KKBBK..KBBK...",
    ".KNNNK....KNNNK.",
    ".KKKKK.....KKKK.",
]

HERO_JUMP = [
    "......KKKKK..KK.",
    "....KKGGGGGKKSK.",
    "...KGGGGGGGGGSK.",
    "..KGGGGGGGGGGKK.",
    "..KGGGKKKKKKKK..",
    "..KGGKSSSSWKSK..",
    "..KGGKSSSSWKSK..",
    "...KGKSSSSSSSK..",
    "....KKKSSSSKK...",
    "..KKOOOOOOOOK...",
    ".KSKBBBBBBBBK...",
    ".KSKBBYBBBBBK...",
    "..KKBBBBBBBBK...",
    "...KBBBKKKBNNK..",
    "..KNNNK..KNNNK..",
    "..KKKK....KKK...",
]

HERO_MISS = [
    ".....KKKKKK.....",
    "...KKGGGGGGKK...",
    "..KGGGGGGGGGGK..",
    "..KGGKKKKKKGGK..",
    "..KGKSSSSSSKGK..",
    "..KGKKSKKSKKGK..",
    "..KGKSKSSKSKGK..",
    "..KGKKSKKSKKGK..",
    "...KKSSKKSSKK...",
    ".KSKOOOOOOOOKSK.",
    ".KSKBBBBBBBBKSK.",
    "..K.KBBYYBBK.K..",
    "....KBBBBBBK....",
    "....KBBKKBBK....",
    "...KNNNK.KNNNK..",
    "...KKKKK.KKKKK..",
]

FLYER = [
    "................",
    "................",
    "K..............K",
    "KK....K..K....KK",
    "KPK...KKKK...KPK",
    "KPPK.KPPPPK.KPPK",
    "KPPPKPRPPRPKPPPK",
    "KPPPPPRPPRPPPPPK",
    ".KPPPPPPPPPPPPK.",
    ".KPPPPWPPWPPPPK.",
    "..KPPKPPPPKPPK..",
    "..KPK.KPPK.KPK..",
    "...K...KK...K...",
    "................",
    "................",
    "................",
]

WALKER_RIGHT = [
    "................",
    "......KKKK......",
    "....KKRRRRKK....",
    "...KRRRRRRRRK...",
    "..KRRLLRRRLLRK..",
    "..KRRLLRRRRRRK..",
    ".KRRRRRKRRRRKRK.",
    ".KRRRRRRKRRKRRK.",
    ".KRRRRRWWKRWWKK.",
    ".KRRRRRWKKRWKKK.",
    ".KRRRRRRRRRRRRK.",
    "..KRRRKWKWKWKK..",
    "...KKKKKKKKKK...",
    "...KNNNK.KNNNK..",
    "..KNNNNK..KNNNK.",
    "..KKKKKK..KKKKK.",
]

WALKER_FLAT = [
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "................",
    "....KKKKKKKK....",
    "..KKRRLLRRRRKK..",
    ".KRRKRKRRKRKRRK.",
    ".KRRRKRRRRKRRRK.",
    "KNNKKKKKKKKKKNNK",
    "KKKKKKKKKKKKKKKK",
]


def mirror(art):
    return [row[::-1] for row in art]


def put_sprite(sheet, cell, art, pal):
    """Sprite at (32*cell, 0), mask directly below; sprite black where see-through."""
    x0 = cell * 32
    for y in range(32):
        for x in range(32):
            ch = art[y // 2][x // 2]
            if ch == ".":
                sheet.set(x0 + x, y, (0, 0, 0))
                sheet.set(x0 + x, 32 + y, (255, 255, 255))
            else:
                sheet.set(x0 + x, y, pal[ch])
                sheet.set(x0 + x, 32 + y, (0, 0, 0))


# ---------------------------------------------------------------------------
# Map tiles, per theme. Every tile is 32 x 32 and joins its neighbours.


def sky_tile(theme):
    if theme.get("indoors"):
        # inside a building the empty cell is the back wall itself, so the
        # start and spawn cells do not show as holes in it
        return brick_tile(*theme["backwall"])
    t = Image(32, 32, theme["sky"])
    for (x, y) in ((6, 9), (22, 25), (27, 4)):
        t.set(x, y, theme["sky_dot"])
    return t


def brick_tile(base, mortar, light, dark, course=8, brick=16):
    t = Image(32, 32, base)
    for y in range(32):
        row = y // course
        off = (brick // 2) * (row % 2)
        for x in range(32):
            xx = (x + off) % brick
            yy = y % course
            if yy == course - 1 or xx == brick - 1:
                t.set(x, y, mortar)
            elif yy == 0 or xx == 0:
                t.set(x, y, light)
            elif yy == course - 2 or xx == brick - 2:
                t.set(x, y, dark)
    return t


def block_tile(base, light, dark, edge, speckle):
    """A bevelled block; blocks side by side read as a grid of blocks."""
    t = Image(32, 32, base)
    t.rect(0, 0, 32, 2, light)
    t.rect(0, 0, 2, 32, light)
    t.rect(0, 30, 32, 2, dark)
    t.rect(30, 0, 2, 32, dark)
    t.frame(0, 0, 32, 32, edge)
    for (x, y) in ((7, 8), (20, 6), (13, 19), (24, 22), (8, 25), (17, 13)):
        t.rect(x, y, 2, 2, speckle)
    return t


def cloud_block(theme):
    """Packed cloud: 16 x 16 puffs, so blocks join on every side."""
    t = Image(32, 32, (238, 244, 255))
    for (ox, oy) in ((0, 0), (16, 0), (0, 16), (16, 16)):
        for y in range(16):
            for x in range(16):
                dx, dy = x - 7.5, y - 7.5
                d = dx * dx + dy * dy
                if d > 64:
                    t.set(ox + x, oy + y, (214, 226, 248))
                elif d > 49 and dx + dy > 0:
                    t.set(ox + x, oy + y, (190, 206, 240))
                elif d < 16 and dx + dy < -3:
                    t.set(ox + x, oy + y, (255, 255, 255))
    return t


def spikes_tile(theme):
    t = sky_tile(theme)
    metal, light, dark = theme["spike"], theme["spike_light"], theme["spike_dark"]
    for i in range(4):
        x0 = i * 8
        for y in range(10, 28):
            half = (y - 10) * 4 // 18
            for x in range(x0 + 4 - half - 1, x0 + 4 + half):
                c = light if x < x0 + 3 else (dark if x > x0 + 4 else metal)
                t.set(x, y, c)
            t.set(x0 + 4 - half - 2, y, theme["outline"])
            t.set(x0 + 4 + half, y, theme["outline"])
    t.rect(0, 28, 32, 4, theme["spike_dark"])
    t.rect(0, 28, 32, 1, theme["outline"])
    return t


def flag_tile(theme):
    t = sky_tile(theme)
    t.rect(14, 2, 3, 28, (90, 70, 50))
    t.rect(15, 2, 1, 28, (200, 180, 140))
    t.ellipse(15.5, 3, 3, 3, (255, 220, 60))
    for y in range(6, 20):
        w = 14 - abs(y - 13) * 2
        t.rect(17, y, max(0, w), 1, theme["flag"])
    draw_star(t, 21, 13, 3, (255, 255, 255))
    t.rect(10, 28, 11, 4, (90, 90, 100))
    t.rect(10, 28, 11, 1, (160, 160, 170))
    return t


def draw_star(img, cx, cy, r, c):
    for y in range(-r, r + 1):
        for x in range(-r, r + 1):
            if abs(x) + abs(y) <= r or (abs(x) == abs(y) and abs(x) <= r // 2):
                img.set(cx + x, cy + y, c)


def point_in_poly(x, y, pts):
    inside = False
    for i in range(len(pts)):
        (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % len(pts)]
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def star_tile(theme):
    t = sky_tile(theme)
    gold, light, edge = (255, 208, 40), (255, 248, 170), (180, 110, 20)
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = 14 if i % 2 == 0 else 6
        pts.append((16 + rr * math.cos(a), 16 + rr * math.sin(a)))
    for y in range(32):
        for x in range(32):
            if point_in_poly(x + 0.5, y + 0.5, pts):
                t.set(x, y, gold)
    for y in range(32):
        for x in range(32):
            if t.get(x, y) == gold:
                n = [t.get(x + dx, y + dy) if 0 <= x + dx < 32 and 0 <= y + dy < 32 else None
                     for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))]
                if any(v != gold and v != edge for v in n):
                    t.set(x, y, edge)
    t.rect(13, 11, 2, 6, light)
    t.rect(18, 11, 2, 6, (60, 30, 10))
    return t


def door_tile(theme):
    t = sky_tile(theme)
    wood, dark, gold = (150, 90, 40), (80, 44, 20), (255, 210, 60)
    t.rect(4, 6, 24, 26, dark)
    t.ellipse(16, 8, 12, 6, dark)
    t.rect(6, 8, 20, 24, wood)
    t.ellipse(16, 9, 10, 5, wood)
    for x in (11, 16, 21):
        t.rect(x, 6, 1, 26, dark)
    t.rect(22, 19, 2, 3, gold)
    draw_star(t, 16, 3, 2, gold)
    return t


def cloud_pair(theme):
    big = Image(64, 32, theme["sky"])
    body, shade_c, edge = (255, 255, 255), (214, 226, 246), theme["cloud_edge"]
    blobs = ((16, 20, 12, 9), (30, 14, 13, 11), (46, 17, 12, 10), (54, 22, 9, 7), (9, 23, 8, 6))
    for (cx, cy, rx, ry) in blobs:
        big.ellipse(cx, cy, rx + 1, ry + 1, edge)
    for (cx, cy, rx, ry) in blobs:
        big.ellipse(cx, cy, rx, ry, body)
    big.rect(4, 26, 56, 3, shade_c)
    for x in range(64):
        if big.get(x, 29) == body or big.get(x, 29) == shade_c:
            big.set(x, 29, edge)
    return big.crop(0, 0, 32, 32), big.crop(32, 0, 32, 32)


def bush_tile(theme):
    t = sky_tile(theme)
    g, dg, edge = theme["bush"], shade(theme["bush"], 0.7), shade(theme["bush"], 0.4)
    for (cx, cy, rx, ry) in ((9, 22, 9, 9), (22, 20, 10, 11), (16, 26, 15, 6)):
        t.ellipse(cx, cy, rx + 1, ry + 1, edge)
    for (cx, cy, rx, ry) in ((9, 22, 9, 9), (22, 20, 10, 11), (16, 26, 15, 6)):
        t.ellipse(cx, cy, rx, ry, g)
    t.rect(0, 30, 32, 2, dg)
    for (x, y) in ((7, 18), (19, 15), (25, 22), (12, 25)):
        t.rect(x, y, 2, 2, shade(theme["bush"], 1.3))
    return t


def flower_tile(theme):
    t = sky_tile(theme)
    for (x, h, c) in ((8, 14, theme["flower1"]), (22, 18, theme["flower2"])):
        t.rect(x, 32 - h, 2, h, (40, 140, 40))
        t.rect(x - 4, 27, 4, 2, (60, 170, 60))
        t.rect(x + 2, 24, 4, 2, (60, 170, 60))
        top = 32 - h - 3
        for dx, dy in ((-3, 0), (3, 0), (0, -3), (0, 3)):
            t.ellipse(x + 1 + dx, top + dy, 2.5, 2.5, c)
        t.ellipse(x + 1, top, 2, 2, (255, 230, 80))
    return t


def fence_tile(theme):
    t = sky_tile(theme)
    wood, dark = theme["fence"], shade(theme["fence"], 0.6)
    t.rect(0, 14, 32, 4, wood)
    t.rect(0, 24, 32, 4, wood)
    t.rect(0, 17, 32, 1, dark)
    t.rect(0, 27, 32, 1, dark)
    for x in (4, 20):
        t.rect(x, 8, 6, 24, wood)
        t.rect(x + 5, 8, 1, 24, dark)
        t.rect(x + 1, 6, 4, 2, wood)
        t.frame(x - 1, 7, 8, 25, dark)
    return t


def sign_tile(theme):
    t = sky_tile(theme)
    wood, dark = (176, 120, 64), (90, 56, 24)
    t.rect(14, 14, 4, 18, dark)
    t.rect(15, 14, 2, 18, wood)
    t.rect(3, 5, 26, 12, dark)
    t.rect(4, 6, 24, 10, wood)
    for i in range(5):                  # an arrow pointing on toward the goal
        t.rect(24 - i, 11 - i, 1, 2 * i, (255, 255, 255))
    t.rect(9, 10, 11, 2, (255, 255, 255))
    return t


def grass_tile(theme):
    t = sky_tile(theme)
    blade, dark = theme["bush"], shade(theme["bush"], 0.6)
    for i, x in enumerate(range(1, 32, 4)):
        h = 6 + (i * 5) % 7
        for y in range(h):
            t.set(x + (y // 3) % 2, 31 - y, blade if y < h - 1 else shade(blade, 1.3))
            t.set(x + 1 + (y // 3) % 2, 31 - y, dark)
    return t


def window_tile(theme):
    t = brick_tile(*theme["backwall"])
    t.rect(8, 4, 16, 24, (30, 30, 50))
    t.ellipse(16, 6, 8, 5, (30, 30, 50))
    t.rect(10, 8, 12, 18, (255, 200, 90))
    t.ellipse(16, 8, 6, 3, (255, 200, 90))
    t.rect(15, 4, 2, 24, (30, 30, 50))
    t.rect(8, 16, 16, 2, (30, 30, 50))
    return t


def torch_tile(theme):
    t = brick_tile(*theme["backwall"])
    t.rect(14, 16, 4, 12, (100, 70, 40))
    t.rect(12, 14, 8, 3, (70, 70, 80))
    t.ellipse(16, 10, 5, 6, (255, 140, 30))
    t.ellipse(16, 11, 3, 4, (255, 230, 120))
    return t


def moon_tile(theme):
    t = sky_tile(theme)
    t.ellipse(16, 16, 10, 10, (255, 248, 200))
    t.ellipse(20, 13, 8, 8, theme["sky"])
    return t


def build_tiles(theme):
    tiles = [sky_tile(theme), theme["wall"](theme), spikes_tile(theme), theme["goal"](theme)]
    cl, cr = cloud_pair(theme)
    tiles += [cl, cr, bush_tile(theme), flower_tile(theme), fence_tile(theme),
              sign_tile(theme), brick_tile(*theme["backwall"]), grass_tile(theme),
              window_tile(theme), torch_tile(theme), moon_tile(theme)]
    return tiles


# Decoration codes: a decoration of code k is drawn with sheet cell k + 5.
DECO = {"cloudL": 10, "cloudR": 11, "bush": 12, "flower": 13, "fence": 14, "sign": 15,
        "backwall": 16, "grass": 17, "window": 18, "torch": 19, "moon": 20}


# ---------------------------------------------------------------------------
# Sheets

HERO_PAL = {"K": (16, 16, 24), "G": (40, 160, 120), "S": (252, 196, 150), "W": (255, 255, 255),
            "O": (250, 140, 30), "B": (56, 80, 200), "Y": (255, 220, 60), "N": (120, 64, 32)}
ENEMY_PAL = {"K": (16, 16, 24), "P": (150, 70, 190), "R": (230, 40, 40), "W": (255, 255, 255),
             "L": (255, 150, 120), "N": (90, 50, 30)}


def sprite_sheet(theme, width, height):
    sheet = Image(width, height, (0, 0, 0))
    hero = dict(HERO_PAL, **theme.get("hero", {}))
    enemy = dict(ENEMY_PAL, **theme.get("enemy", {}))
    frames = [mirror(HERO_STAND), mirror(HERO_WALK), mirror(HERO_JUMP),
              HERO_STAND, HERO_WALK, HERO_JUMP, HERO_MISS]
    for i, art in enumerate(frames):
        put_sprite(sheet, i, art, hero)
    put_sprite(sheet, 7, FLYER, enemy)
    put_sprite(sheet, 8, mirror(WALKER_RIGHT), enemy)
    put_sprite(sheet, 9, WALKER_RIGHT, enemy)
    put_sprite(sheet, 10, WALKER_FLAT, enemy)
    for i, t in enumerate(build_tiles(theme)):
        sheet.paste(t, (11 + i) * 32, 0)
    # The mask band under the tiles is unused; keep it a quiet grey.
    sheet.rect(11 * 32, 32, width - 11 * 32, 32, (64, 64, 64))
    return sheet


def check_sprites(sheet):
    """A see-through pixel of a sprite must be black, or it tints the scene."""
    for cell in range(11):
        for y in range(32):
            for x in range(cell * 32, cell * 32 + 32):
                m = sheet.get(x, 32 + y)
                s = sheet.get(x, y)
                assert m in ((0, 0, 0), (255, 255, 255)), (cell, x, y)
                assert m == (0, 0, 0) or s == (0, 0, 0), (cell, x, y)


def gradient(img, x, y, w, h, top, bottom, bands=14):
    for yy in range(h):
        t = min(bands - 1, yy * bands // h) / float(bands - 1)
        img.rect(x, y + yy, w, 1, mix(top, bottom, t))


def hills(img, x0, y0, w, h, base, color, seed):
    rnd = Lcg(seed)
    peaks = [(x0 + rnd.below(w), 30 + rnd.below(40)) for _ in range(5)]
    for x in range(x0, x0 + w):
        top = y0 + h
        for (px, ph) in peaks:
            top = min(top, y0 + h - ph + ((x - px) * (x - px)) // 60)
        for y in range(max(y0, top), y0 + h):
            img.set(x, y, color if y > top + 1 else shade(color, 1.25))
    return img


def panel(img, x, y, w, h, fill, edge, light):
    img.rect(x + 2, y, w - 4, h, fill)
    img.rect(x, y + 2, w, h - 4, fill)
    img.rect(x + 1, y + 1, w - 2, h - 2, fill)
    img.rect(x + 2, y, w - 4, 1, edge)
    img.rect(x + 2, y + h - 1, w - 4, 1, edge)
    img.rect(x, y + 2, 1, h - 4, edge)
    img.rect(x + w - 1, y + 2, 1, h - 4, edge)
    img.set(x + 1, y + 1, edge)
    img.set(x + w - 2, y + 1, edge)
    img.set(x + 1, y + h - 2, edge)
    img.set(x + w - 2, y + h - 2, edge)
    img.rect(x + 3, y + 2, w - 6, 1, light)


def sky_menus(sheet, theme):
    """Title picture at (0, 64) and option picture at (224, 64)."""
    title = Image(224, 224)
    gradient(title, 0, 0, 224, 224, (40, 90, 200), (250, 190, 150))
    for (cx, cy, s) in ((40, 150, 1.0), (180, 120, 0.8), (120, 100, 0.6)):
        for (dx, dy, rx, ry) in ((0, 0, 20, 9), (16, 4, 16, 8), (-16, 5, 14, 6), (4, -6, 12, 8)):
            title.ellipse(cx + dx * s, cy + dy * s, rx * s, ry * s, (255, 250, 245))
    hills(title, 0, 170, 224, 54, None, (90, 150, 110), 7)
    for (x, y) in ((20, 20), (60, 34), (200, 14), (150, 40), (100, 12)):
        draw_star(title, x, y, 2, (255, 255, 220))
    draw_text_outlined(title, (224 - text_width("SORA", 6)) // 2, 14, "SORA", 6,
                       (255, 220, 80), (60, 30, 90))
    draw_text_outlined(title, (224 - text_width("SANPO", 2)) // 2, 62, "SANPO", 2,
                       (255, 255, 255), (60, 30, 90))
    panel(title, 66, 110, 96, 108, (30, 40, 100), (250, 230, 160), (80, 100, 190))
    sheet.paste(title, 0, 64)

    option = Image(224, 224)
    gradient(option, 0, 0, 224, 224, (20, 30, 90), (120, 80, 170))
    for i in range(40):
        x, y = (i * 53) % 224, (i * 97) % 140
        option.set(x, y, (255, 255, 230))
    option.ellipse(180, 40, 18, 18, (255, 248, 200))
    option.ellipse(188, 34, 15, 15, mix((20, 30, 90), (120, 80, 170), 0.1))
    hills(option, 0, 180, 224, 44, None, (50, 70, 90), 11)
    panel(option, 24, 100, 176, 116, (30, 40, 100), (250, 230, 160), (80, 100, 190))
    sheet.paste(option, 224, 64)


# Skin layout: where each part lies in the sheet and where it goes in the view.
SKIN_TITLE_PANEL = (224, 64, 56, 100, 112, 112)   # src x, y, dst x, y, w, h
SKIN_OPTION_PANEL = (336, 64, 40, 104, 144, 92)
TITLE_ROWS = ["START", "LOAD", "OPEN", "OPTION", "EXIT"]


def skin_row(label, value, width, cursor, grey, look):
    img = Image(width, 20, look["bar_cursor"] if cursor else look["bar"])
    ink = look["ink_grey"] if grey else look["ink"]
    if cursor:
        img.rect(0, 0, width, 1, look["bar_light"])
        img.rect(0, 19, width, 1, look["bar_dark"])
        for i in range(5):
            img.rect(6 + i, 5 + i, 1, 10 - 2 * i, look["arrow"])
    draw_text(img, 16, 3, label, 2, ink, look["ink_shadow"])
    if value:
        vcol = look["on"] if value == "ON" else look["off"]
        draw_text(img, width - 8 - text_width(value, 2), 3, value, 2, vcol, look["ink_shadow"])
    return img


def skin_parts(sheet, theme):
    """Draws the 17 parts into the sheet; returns their records."""
    look = theme["skin"]
    parts = [None] * 17
    # 0: the backdrop both menus share.
    back = Image(224, 224)
    gradient(back, 0, 0, 224, 224, (30, 20, 60), (150, 70, 90))
    castle = Image(224, 224, (0, 0, 0))
    for (x, w, h) in ((20, 40, 110), (80, 64, 150), (164, 40, 120)):
        top = 224 - h
        for y in range(top, 224):
            for xx in range(x, x + w):
                back.set(xx, y, (70, 60, 90) if (y // 8 + (xx + (y // 8 % 2) * 8) // 16) % 2
                         else (78, 68, 100))
        for bx in range(x, x + w, 10):
            back.rect(bx, top - 8, 6, 8, (70, 60, 90))
        back.rect(x + w // 2 - 4, top + 16, 8, 12, (255, 200, 90))
    del castle
    back.ellipse(190, 30, 14, 14, (255, 248, 210))
    draw_text_outlined(back, (224 - text_width("BRICK", 4)) // 2, 12, "BRICK", 4,
                       (255, 200, 80), (40, 10, 30))
    draw_text_outlined(back, (224 - text_width("KEEP", 4)) // 2, 50, "KEEP", 4,
                       (255, 200, 80), (40, 10, 30))
    sheet.paste(back, 0, 64)
    parts[0] = (0, 64, 0, 0, 224, 224)

    # 1: the title menu, every row plain; 2 to 8: single rows.
    sx, sy, dx, dy, w, h = SKIN_TITLE_PANEL
    tp = Image(w, h)
    panel(tp, 0, 0, w, h, look["bar"], look["edge"], look["bar_light"])
    for i, name in enumerate(TITLE_ROWS):
        tp.paste(skin_row(name, "", w - 8, False, False, look), 4, 6 + 20 * i)
    sheet.paste(tp, sx, sy)
    parts[1] = SKIN_TITLE_PANEL
    rows = [(2, 0, True, False), (3, 1, False, True), (4, 1, True, True), (5, 1, True, False),
            (6, 2, True, False), (7, 3, True, False), (8, 4, True, False)]
    for k, (part, row, cursor, grey) in enumerate(rows):
        img = skin_row(TITLE_ROWS[row], "", w - 8, cursor, grey, look)
        px, py = 480, 64 + 20 * k
        sheet.paste(img, px, py)
        parts[part] = (px, py, dx + 4, dy + 6 + 20 * row, img.w, img.h)

    # 9: the option menu with both switches ON; 10 to 16: single rows.
    sx, sy, dx, dy, w, h = SKIN_OPTION_PANEL
    op = Image(w, h)
    panel(op, 0, 0, w, h, look["bar"], look["edge"], look["bar_light"])
    draw_text(op, (w - text_width("OPTION", 2)) // 2, 5, "OPTION", 2, look["heading"],
              look["ink_shadow"])
    opt_rows = [("SOUND", "ON"), ("BGM", "ON"), ("OK", "")]
    for i, (name, val) in enumerate(opt_rows):
        op.paste(skin_row(name, val, w - 8, False, False, look), 4, 26 + 20 * i)
    sheet.paste(op, sx, sy)
    parts[9] = SKIN_OPTION_PANEL
    rows = [(10, 0, "OFF", False), (11, 0, "OFF", True), (12, 0, "ON", True),
            (13, 1, "OFF", False), (14, 1, "OFF", True), (15, 1, "ON", True), (16, 2, "", True)]
    for k, (part, row, val, cursor) in enumerate(rows):
        img = skin_row(opt_rows[row][0], val, w - 8, cursor, False, look)
        px, py = 584, 64 + 20 * k
        sheet.paste(img, px, py)
        parts[part] = (px, py, dx + 4, dy + 26 + 20 * row, img.w, img.h)
    return parts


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


# ---------------------------------------------------------------------------
# Levels


class Level:
    def __init__(self, cols, rows):
        self.cols, self.rows = cols, rows
        self.cells = [[0] * cols for _ in range(rows)]

    def put(self, r, c, code):
        assert 0 <= r < self.rows and 0 <= c < self.cols, (r, c)
        self.cells[r][c] = code

    def fill(self, r0, r1, c0, c1, code):
        for r in range(r0, r1 + 1):
            for c in range(c0, c1 + 1):
                self.put(r, c, code)

    def count(self, code):
        return sum(row.count(code) for row in self.cells)

    def lines(self):
        return ["".join("%2d" % v for v in row) for row in self.cells]


def frame_level(lv):
    """Outer ring of empty cells; walls one cell in; solid ground three rows deep.

    The ground is deep enough that the view, which follows the hero 128
    pixels down, never reaches below the level.

    Enemies turn at the outermost cells by the border rule, so those cells
    stay empty: a wall there would cancel the turn and let an enemy through.
    """
    cols, rows = lv.cols, lv.rows
    lv.fill(1, rows - 1, 1, 1, 2)
    lv.fill(1, rows - 1, cols - 2, cols - 2, 2)
    lv.fill(rows - 3, rows - 1, 1, cols - 2, 2)


def pit(lv, c0, c1):
    """A gap in the ground with spikes at its bottom."""
    rows = lv.rows
    lv.fill(rows - 3, rows - 2, c0, c1, 0)
    lv.fill(rows - 1, rows - 1, c0, c1, 3)


def cloud(lv, r, c):
    lv.put(r, c, DECO["cloudL"])
    lv.put(r, c + 1, DECO["cloudR"])


def demo_level():
    lv = Level(160, 17)
    frame_level(lv)
    G = 13                       # the row the hero walks in over the ground
    for (r, c) in ((3, 6), (2, 19), (4, 33), (3, 50), (2, 68), (4, 84), (3, 101), (2, 118),
                   (4, 133), (3, 146)):
        cloud(lv, r, c)
    lv.put(G, 3, 1)                                    # start
    lv.put(G, 5, DECO["sign"])
    for c in (7, 8):
        lv.put(G, c, DECO["flower"])
    lv.put(G, 10, DECO["bush"])
    # a first step up and a walker on the flat
    lv.fill(G, G, 14, 15, 2)
    lv.fill(G - 1, G, 16, 17, 2)
    lv.put(G, 22, 5)
    lv.fill(G, G, 27, 28, 2)                           # walker turns at this step
    lv.put(G, 25, DECO["grass"])
    # first pit
    pit(lv, 31, 32)
    for c in range(34, 37):
        lv.put(G, c, DECO["fence"])
    # floating platforms over a wider pit
    pit(lv, 40, 45)
    lv.fill(11, 11, 41, 43, 2)
    lv.put(10, 42, DECO["flower"])
    # hidden bricks one may walk through
    lv.fill(G - 2, G - 2, 48, 50, 7)
    lv.put(G, 49, DECO["grass"])
    # harmless spikes drawn as a decoration, and real ones on the ground
    lv.put(G, 53, 8)
    lv.fill(G, G, 56, 57, 3)
    # walkers between two steps
    lv.fill(G, G, 61, 61, 2)
    lv.put(G, 64, 5)
    lv.put(G, 68, 5)
    lv.fill(G, G, 72, 72, 2)
    lv.put(G, 66, DECO["bush"])
    # a staircase and a high walk with a flyer above the gap after it
    for i, c in enumerate(range(76, 80)):
        lv.fill(G - i, G, c, c, 2)
    lv.fill(G - 3, G - 3, 80, 84, 2)
    pit(lv, 80, 88)
    lv.fill(G - 3, G - 3, 87, 89, 2)
    lv.fill(G - 2, G, 89, 89, 2)
    lv.put(5, 85, 4)                                   # flyer
    lv.put(G - 4, 82, DECO["flower"])
    # a stretch with a back wall, window and torches
    lv.fill(9, G, 94, 104, DECO["backwall"])
    lv.put(10, 97, DECO["window"])
    lv.put(10, 101, DECO["window"])
    lv.put(G - 1, 95, DECO["torch"])
    lv.put(G - 1, 103, DECO["torch"])
    lv.put(G, 99, 5)
    lv.fill(G, G, 93, 93, 2)
    lv.fill(G, G, 105, 105, 2)
    lv.fill(8, 8, 93, 105, 2)                          # roof
    # two pits with a flyer crossing
    pit(lv, 109, 110)
    pit(lv, 115, 117)
    lv.put(6, 113, 4)
    lv.fill(11, 11, 115, 117, 2)
    # a walker pair, then spikes to jump
    lv.fill(G, G, 121, 121, 2)
    lv.put(G, 124, 5)
    lv.put(G, 128, 5)
    lv.fill(G, G, 132, 132, 2)
    lv.fill(G, G, 135, 136, 3)
    lv.put(4, 140, 4)
    # the goal on a small hill
    lv.fill(G, G, 145, 147, 2)
    lv.fill(G - 1, G, 148, 153, 2)
    lv.put(G - 2, 148, DECO["grass"])
    lv.put(G - 2, 149, DECO["flower"])
    lv.put(G - 2, 150, 9)                              # a goal shown as a decoration
    lv.put(G - 2, 151, DECO["fence"])
    lv.put(G - 2, 152, 6)                              # the real goal
    lv.put(G - 2, 153, DECO["fence"])
    lv.put(G, 155, DECO["bush"])
    lv.put(G, 156, DECO["flower"])
    return lv


def sky_level():
    lv = Level(110, 17)
    frame_level(lv)
    G = 13
    for (r, c) in ((3, 5), (5, 24), (2, 40), (4, 62), (3, 80), (2, 97)):
        cloud(lv, r, c)
    lv.put(2, 30, DECO["moon"])
    lv.put(G, 3, 1)
    lv.put(G, 6, DECO["flower"])
    # floating isles over a long pit
    pit(lv, 10, 60)
    isles = [(12, 11, 13), (10, 16, 18), (11, 22, 24), (9, 28, 30), (11, 34, 37),
             (12, 41, 43), (10, 47, 49), (9, 53, 55), (11, 58, 60)]
    for (r, c0, c1) in isles:
        lv.fill(r, r, c0, c1, 2)
    lv.put(10, 35, 5)
    lv.put(8, 29, DECO["flower"])
    lv.put(5, 45, 4)
    lv.put(8, 54, DECO["grass"])
    # ground again with walkers and a flyer
    lv.put(G, 63, DECO["bush"])
    lv.fill(G, G, 66, 66, 2)
    lv.put(G, 69, 5)
    lv.fill(G, G, 74, 74, 2)
    pit(lv, 78, 90)
    for (r, c0, c1) in ((11, 79, 81), (9, 84, 85), (11, 88, 90)):
        lv.fill(r, r, c0, c1, 2)
    lv.put(4, 86, 4)
    lv.fill(G, G, 94, 95, 3)
    lv.fill(10, 10, 93, 96, 2)
    lv.fill(G, G, 99, 101, 2)
    lv.put(G - 1, 102, 6)
    lv.fill(G, G, 102, 104, 2)
    lv.put(G - 1, 105, DECO["flower"])
    return lv


def skin_level():
    lv = Level(90, 17)
    frame_level(lv)
    G = 13
    for c in range(6, 86, 10):
        lv.put(9, c, DECO["window"])
        lv.put(G - 1, c + 4, DECO["torch"])
    lv.fill(1, 1, 2, 87, 2)                            # the keep's ceiling
    lv.put(G, 3, 1)
    lv.fill(G, G, 12, 12, 2)
    lv.put(G, 16, 5)
    lv.fill(G, G, 21, 21, 2)
    pit(lv, 24, 26)
    lv.fill(G, G, 29, 30, 3)
    lv.fill(G - 1, G, 34, 35, 2)
    lv.put(G, 39, 5)
    lv.put(G, 43, 5)
    lv.fill(G, G, 47, 47, 2)
    lv.put(5, 52, 4)
    pit(lv, 50, 55)
    lv.fill(11, 11, 51, 54, 2)
    lv.fill(G - 2, G, 58, 58, 2)
    lv.fill(G - 2, G - 2, 59, 63, 2)
    lv.fill(G, G, 68, 69, 3)
    lv.fill(G - 1, G, 72, 73, 2)
    lv.put(G, 76, 5)
    lv.fill(G, G, 81, 81, 2)
    lv.put(G, 84, 6)
    return lv


# ---------------------------------------------------------------------------
# Game files: code page 932, CRLF.


def game_file(head, lv, extras=None):
    lines = [",".join(head), *lv.lines()]
    if extras is not None:
        lines.append("16")
        lines += extras
    return ("\r\n".join(lines) + "\r\n").encode("cp932")


def q(text):
    return '"%s"' % text


THEMES = {
    "demo": {
        "sky": (108, 168, 236), "sky_dot": (132, 186, 244), "outline": (24, 24, 40),
        "spike": (190, 196, 210), "spike_light": (240, 244, 250), "spike_dark": (100, 104, 120),
        "flag": (230, 50, 60), "cloud_edge": (150, 180, 230), "bush": (60, 170, 70),
        "flower1": (240, 80, 120), "flower2": (250, 250, 250), "fence": (220, 170, 110),
        "backwall": ((120, 80, 70), (70, 44, 40), (140, 100, 90), (96, 62, 56)),
        "wall": lambda th: brick_tile((196, 96, 48), (84, 38, 20), (236, 156, 104), (150, 66, 34)),
        "goal": flag_tile,
    },
    "sky": {
        "sky": (150, 196, 248), "sky_dot": (176, 212, 250), "outline": (40, 40, 90),
        "spike": (250, 230, 120), "spike_light": (255, 255, 220), "spike_dark": (200, 140, 40),
        "flag": (255, 120, 40), "cloud_edge": (170, 190, 236), "bush": (110, 200, 150),
        "flower1": (255, 140, 200), "flower2": (255, 230, 100), "fence": (240, 210, 170),
        "backwall": ((170, 180, 220), (120, 130, 180), (200, 210, 240), (150, 160, 200)),
        "wall": cloud_block, "goal": star_tile,
        "hero": {"G": (230, 90, 150), "O": (255, 220, 80), "B": (80, 120, 230)},
        "enemy": {"P": (60, 140, 200), "R": (120, 70, 200), "L": (190, 160, 255)},
    },
    "skin": {
        "sky": (44, 40, 64), "sky_dot": (56, 52, 80), "outline": (10, 10, 20),
        "spike": (170, 170, 180), "spike_light": (230, 230, 240), "spike_dark": (90, 90, 100),
        "flag": (200, 40, 200), "cloud_edge": (120, 120, 150), "bush": (70, 130, 80),
        "flower1": (220, 60, 60), "flower2": (240, 200, 80), "fence": (150, 110, 80),
        "backwall": ((66, 60, 88), (40, 36, 56), (80, 74, 104), (56, 50, 76)),
        "wall": lambda th: block_tile((130, 126, 140), (180, 176, 190), (80, 76, 92),
                                      (30, 28, 40), (110, 106, 120)),
        "goal": door_tile, "indoors": True,
        "hero": {"G": (200, 60, 50), "B": (60, 60, 70), "O": (230, 200, 80)},
        "skin": {"bar": (50, 30, 60), "bar_cursor": (150, 60, 80), "bar_light": (210, 120, 140),
                 "bar_dark": (80, 20, 40), "edge": (240, 200, 120), "ink": (250, 240, 220),
                 "ink_grey": (120, 110, 130), "ink_shadow": (20, 10, 20), "arrow": (255, 220, 80),
                 "on": (255, 200, 60), "off": (120, 180, 255), "heading": (255, 200, 80)},
    },
}

SONGS = {
    "demo": {"name": "Hop Trail", "seed": 1201, "root": 60, "scale": MAJOR,
             "progression": [0, 5, 3, 4, 0, 3, 1, 4], "tempi": [(0, 132), (16, 144), (31, 112)],
             "lead": 80, "bass": 33, "pad": 4, "busy": False},
    "sky": {"name": "Sora", "seed": 4409, "root": 65, "scale": MAJOR,
            "progression": [0, 3, 4, 0, 5, 3, 1, 4], "tempi": [(0, 104), (16, 116)],
            "lead": 73, "bass": 32, "pad": 88, "busy": False},
    "skin": {"name": "Keep", "seed": 7717, "root": 57, "scale": MINOR,
             "progression": [0, 5, 2, 6, 0, 3, 4, 4], "tempi": [(0, 120), (24, 132)],
             "lead": 81, "bass": 38, "pad": 48, "busy": True},
}


def build_game(name, out):
    theme = THEMES[name]
    folder = os.path.join(out, name)
    os.makedirs(folder, exist_ok=True)
    files = {}
    if name == "sky":
        width, height = max(32 * 26, 448), 288
    elif name == "skin":
        width, height = max(32 * 26, 720), 288
    else:
        width, height = 32 * 26, 64
    sheet = sprite_sheet(theme, width, height)
    extras = None
    if name == "demo":
        lv = demo_level()
        head = [q("Hop Trail"), q("A walk from the meadow to the flag, demo of Leapvista"),
                "sheet.bmp", "3000", "4", str(lv.rows), str(lv.cols),
                "jump.wav", "stomp.wav", "clear.wav", "miss.wav", "tune.mid"]
        sounds = make_sounds(0)
    elif name == "sky":
        lv = sky_level()
        sky_menus(sheet, theme)
        head = [q("そらのさんぽ"), q("雲の上をわたる短いステージ"), "sheet.bmp", "2600", "3",
                str(lv.rows), str(lv.cols), "jump.wav", "stomp.wav", "clear.wav", "miss.wav",
                "tune.mid"]
        sounds = make_sounds(5)
        extras = ["1,1",
                  "40,60,130", "30,20,70", "255,250,220", "130,140,180",
                  "255,200,60", "120,200,255", "255,120,80",
                  "5,8,16,12",
                  "cursor.wav,decide.wav"]
    else:
        lv = skin_level()
        parts = skin_parts(sheet, theme)
        head = [q("Brick Keep"), q("Inside the keep: a menu drawn from its own skin"),
                "sheet.bmp", "2400", "5", str(lv.rows), str(lv.cols), "jump.wav",
                "stomp.wav", "clear.wav", "miss.wav", "tune.mid"]
        sounds = make_sounds(-3)
        extras = ["0,2", "Skin"] + [",".join(str(v) for v in p) for p in parts]
    check_sprites(sheet)
    files["sheet.bmp"] = sheet.bmp()
    for key in ("jump", "stomp", "clear", "miss"):
        files[key + ".wav"] = wav(sounds[key])
    if name == "sky":
        files["cursor.wav"] = wav(sounds["cursor"])
        files["decide.wav"] = wav(sounds["decide"])
    tune, _ = compose(SONGS[name])
    files["tune.mid"] = tune
    check_level(lv)
    game_name = "demo.lvd" if name == "demo" else name + ".lvd"
    files[game_name] = game_file(head, lv, extras)
    for fn, data in sorted(files.items()):
        with open(os.path.join(folder, fn), "wb") as f:
            f.write(data)
    return folder


def check_level(lv):
    assert lv.count(1) >= 1 and lv.count(6) >= 1
    assert lv.count(4) <= 50 and lv.count(5) <= 100
    for r in (0,):
        assert all(v == 0 or v >= 10 for v in lv.cells[r]), "top row must stay open"
    for row in lv.cells:
        assert row[0] == 0 and row[-1] == 0, "outer columns must stay empty"


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Make the bundled games' assets.")
    ap.add_argument("--out", default=os.path.join(here, "..", "games"))
    args = ap.parse_args(argv)
    for name in ("demo", "sky", "skin"):
        build_game(name, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
