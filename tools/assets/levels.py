# SPDX-License-Identifier: MIT
"""Levels. Part of tools/make_assets.py."""

from .random_source import *  # noqa: F401,F403
from .pictures import *  # noqa: F401,F403
from .font import *  # noqa: F401,F403
from .sprites import *  # noqa: F401,F403
from .tiles import *  # noqa: F401,F403
from .sheets import *  # noqa: F401,F403
from .sounds import *  # noqa: F401,F403
from .tunes import *  # noqa: F401,F403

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
