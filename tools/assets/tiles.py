# SPDX-License-Identifier: MIT
"""Map tiles, per theme. Part of tools/make_assets.py."""

import math

from .random_source import *  # noqa: F401,F403
from .pictures import *  # noqa: F401,F403
from .font import *  # noqa: F401,F403
from .sprites import *  # noqa: F401,F403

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
