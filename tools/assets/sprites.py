# SPDX-License-Identifier: MIT
"""Actor sprites. Part of tools/make_assets.py."""

from .random_source import *  # noqa: F401,F403
from .pictures import *  # noqa: F401,F403
from .font import *  # noqa: F401,F403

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
