#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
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


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from assets.random_source import *  # noqa: E402,F401,F403
from assets.pictures import *  # noqa: E402,F401,F403
from assets.font import *  # noqa: E402,F401,F403
from assets.sprites import *  # noqa: E402,F401,F403
from assets.tiles import *  # noqa: E402,F401,F403
from assets.sheets import *  # noqa: E402,F401,F403
from assets.sounds import *  # noqa: E402,F401,F403
from assets.tunes import *  # noqa: E402,F401,F403
from assets.levels import *  # noqa: E402,F401,F403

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
