# SPDX-License-Identifier: MIT
"""Sheets: sprites, tiles, menus and skins in one picture. Part of tools/make_assets.py."""

from .random_source import *  # noqa: F401,F403
from .pictures import *  # noqa: F401,F403
from .font import *  # noqa: F401,F403
from .sprites import *  # noqa: F401,F403
from .tiles import *  # noqa: F401,F403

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
