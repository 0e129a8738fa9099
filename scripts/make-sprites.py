#!/usr/bin/env python3
"""Writes every sprite of the client as PNG under assets/sprites/.

Each sprite is drawn as SVG text here and rasterised with rsvg-convert (librsvg2-bin).
The PNGs are committed, so a build never needs this script; run it after changing a
drawing:  python3 scripts/make-sprites.py [--only PREFIX]
"""
import math
import os
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sprites")

LUDO = {"red": "#E53935", "green": "#43A047", "yellow": "#FDD835", "blue": "#1E88E5"}
LUDO_DARK = {"red": "#B71C1C", "green": "#1B5E20", "yellow": "#F9A825", "blue": "#0D47A1"}
LUDO_LIGHT = {"red": "#FFCDD2", "green": "#C8E6C9", "yellow": "#FFF9C4", "blue": "#BBDEFB"}
GOLD, GOLD_DARK = "#FFC83D", "#E09B00"
INK = "#1E2433"

SPRITES = []  # (path, width, height, svg body)
# Sprites whose border must not stretch: left, top, right, bottom in pixels of the PNG.
# The renderer reads them from "<sprite>.slice" beside the PNG.
SLICES = {}


def sprite(path, w, h, body, view=None):
    vw, vh = view or (w, h)
    svg = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
           f'viewBox="0 0 {vw} {vh}">{body}</svg>')
    SPRITES.append((path, w, h, svg))


def grad(gid, top, bottom, x2="0", y2="1"):
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient>')


def shade(hex_colour, k):
    """Lightens (k > 0) or darkens (k < 0) a colour."""
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    if k >= 0:
        r, g, b = (int(c + (255 - c) * k) for c in (r, g, b))
    else:
        r, g, b = (int(c * (1 + k)) for c in (r, g, b))
    return f"#{r:02X}{g:02X}{b:02X}"


# ---------------------------------------------------------------- dice
PIPS = {1: [(2, 2)], 2: [(1, 1), (3, 3)], 3: [(1, 1), (2, 2), (3, 3)],
        4: [(1, 1), (3, 1), (1, 3), (3, 3)], 5: [(1, 1), (3, 1), (2, 2), (1, 3), (3, 3)],
        6: [(1, 1), (3, 1), (1, 2), (3, 2), (1, 3), (3, 3)]}


def die(value, face="#FFFFFF", edge="#D5D9E0", pip=INK, angle=0, blur=0):
    pips = "".join(
        f'<circle cx="{64 + 25 * (x - 2)}" cy="{60 + 25 * (y - 2)}" r="{11 if value == 1 else 8.5}" '
        f'fill="{"#E53935" if value == 1 and pip == INK else pip}"/>' for x, y in PIPS[value])
    filt = (f'<filter id="b"><feGaussianBlur stdDeviation="{blur}"/></filter>' if blur else "")
    blur_attr = 'filter="url(#b)"' if blur else ""
    return (f'<defs>{filt}</defs><g transform="rotate({angle} 64 64)" {blur_attr}>'
            f'<rect x="14" y="18" width="100" height="100" rx="22" fill="#000" opacity="0.18"/>'
            f'<rect x="14" y="14" width="100" height="100" rx="22" fill="{edge}"/>'
            f'<rect x="14" y="12" width="100" height="96" rx="22" fill="{face}"/>'
            f'{pips}</g>')


def make_dice():
    for v in range(1, 7):
        sprite(f"Dices/dice_{v}", 128, 128, die(v))
    colours = ["#E53935", "#43A047", "#FDD835", "#1E88E5", "#8E24AA", "#FB8C00"]
    for v in range(1, 7):
        sprite(f"Dices/Dice{v}", 128, 128, die(v, colours[v - 1], shade(colours[v - 1], -0.3), "#FFFFFF",
                                              angle=(v * 15) % 45 - 20))
    sprite("Dices/Dice7", 128, 128, die(5, GOLD, GOLD_DARK, "#FFFFFF", angle=45))
    for i, (v, a) in enumerate([(3, 20), (5, 40), (2, 62), (6, 80)], start=1):
        sprite(f"Dices/d-{i}", 128, 128, die(v, angle=a, blur=1.4))


# ---------------------------------------------------------------- avatars and faces
AVATAR_BG = ["#5C6BC0", "#EF5350", "#26A69A", "#FFA726", "#AB47BC", "#42A5F5",
             "#66BB6A", "#EC407A", "#8D6E63", "#29B6F6", "#FFCA28", "#78909C"]
SKIN = ["#F1C27D", "#E0AC69", "#C68642", "#8D5524"]
HAIR = ["#2D1B12", "#4A2C17", "#1B1B1B", "#A0522D", "#D4A017", "#3E2723"]


def avatar(i):
    bg, skin, hair = AVATAR_BG[i], SKIN[i % 4], HAIR[i % 6]
    style = i % 4
    hair_shape = {
        0: f'<path d="M46 70 Q50 30 80 30 Q110 30 114 70 Q100 52 80 52 Q60 52 46 70Z" fill="{hair}"/>',
        1: f'<path d="M40 96 Q36 34 80 30 Q124 34 120 96 L110 96 Q112 56 80 52 Q48 56 50 96Z" fill="{hair}"/>',
        2: f'<path d="M44 64 Q48 28 80 28 Q112 28 116 64 L44 64Z" fill="{shade(bg, -0.45)}"/>'
           f'<rect x="40" y="58" width="80" height="10" rx="5" fill="{shade(bg, -0.45)}"/>',
        3: f'<circle cx="80" cy="34" r="14" fill="{hair}"/>'
           f'<path d="M48 66 Q52 38 80 38 Q108 38 112 66 Q96 54 80 56 Q64 54 48 66Z" fill="{hair}"/>',
    }[style]
    return (f'<circle cx="80" cy="80" r="80" fill="{bg}"/>'
            f'<circle cx="80" cy="80" r="74" fill="{shade(bg, 0.12)}"/>'
            f'<path d="M30 150 Q34 112 80 110 Q126 112 130 150 Q108 160 80 160 Q52 160 30 150Z" '
            f'fill="{shade(bg, -0.35)}"/>'
            f'<rect x="70" y="96" width="20" height="20" fill="{shade(skin, -0.1)}"/>'
            f'<ellipse cx="80" cy="72" rx="32" ry="36" fill="{skin}"/>'
            f'{hair_shape}'
            f'<circle cx="68" cy="74" r="4.5" fill="{INK}"/><circle cx="92" cy="74" r="4.5" fill="{INK}"/>'
            f'<path d="M68 90 Q80 100 92 90" stroke="{INK}" stroke-width="4" fill="none" '
            f'stroke-linecap="round"/>')


def emoji_face(kind):
    yellow = "#FFCC33" if kind != "angry" else "#FF7043"
    eyes = f'<ellipse cx="44" cy="52" rx="7" ry="10" fill="{INK}"/><ellipse cx="84" cy="52" rx="7" ry="10" fill="{INK}"/>'
    mouth = '<path d="M38 80 Q64 104 90 80" stroke="#5D3A1A" stroke-width="6" fill="none" stroke-linecap="round"/>'
    extra = ""
    if kind == "laugh":
        eyes = ('<path d="M34 54 L46 46 L58 54" stroke="#5D3A1A" stroke-width="6" fill="none" stroke-linecap="round"/>'
                '<path d="M70 54 L82 46 L94 54" stroke="#5D3A1A" stroke-width="6" fill="none" stroke-linecap="round"/>')
        mouth = '<path d="M32 72 Q64 72 96 72 Q92 108 64 108 Q36 108 32 72Z" fill="#5D3A1A"/><path d="M44 96 Q64 84 84 96 Q76 106 64 106 Q52 106 44 96Z" fill="#FF6F61"/>'
        extra = '<path d="M24 62 Q18 76 26 80 Q34 76 28 62Z" fill="#4FC3F7"/><path d="M104 62 Q110 76 102 80 Q94 76 100 62Z" fill="#4FC3F7"/>'
    elif kind == "wink":
        eyes = (f'<ellipse cx="44" cy="52" rx="7" ry="10" fill="{INK}"/>'
                '<path d="M74 54 Q84 46 94 54" stroke="#5D3A1A" stroke-width="6" fill="none" stroke-linecap="round"/>')
    elif kind == "love":
        heart = lambda x, y: (f'<path d="M{x} {y + 8} C{x - 16} {y - 4} {x - 8} {y - 18} {x} {y - 8} '
                              f'C{x + 8} {y - 18} {x + 16} {y - 4} {x} {y + 8}Z" fill="#E53935"/>')
        eyes = heart(44, 52) + heart(84, 52)
    elif kind == "cool":
        eyes = ('<path d="M22 42 L106 42 L100 62 Q90 70 76 62 L70 50 L58 50 L52 62 Q38 70 28 62Z" fill="#1B1B1B"/>'
                '<path d="M32 48 L44 48" stroke="#666" stroke-width="3"/>')
    elif kind == "angry":
        eyes += ('<path d="M30 36 L56 46" stroke="#5D1A1A" stroke-width="6" stroke-linecap="round"/>'
                 '<path d="M98 36 L72 46" stroke="#5D1A1A" stroke-width="6" stroke-linecap="round"/>')
        mouth = '<path d="M40 94 Q64 76 88 94" stroke="#5D1A1A" stroke-width="6" fill="none" stroke-linecap="round"/>'
    elif kind == "sad":
        mouth = '<path d="M40 96 Q64 78 88 96" stroke="#5D3A1A" stroke-width="6" fill="none" stroke-linecap="round"/>'
    elif kind == "surprised":
        mouth = '<ellipse cx="64" cy="90" rx="12" ry="15" fill="#5D3A1A"/>'
        eyes = f'<circle cx="44" cy="50" r="9" fill="{INK}"/><circle cx="84" cy="50" r="9" fill="{INK}"/>'
    elif kind == "sleepy":
        eyes = ('<path d="M34 54 Q44 62 54 54" stroke="#5D3A1A" stroke-width="5" fill="none" stroke-linecap="round"/>'
                '<path d="M74 54 Q84 62 94 54" stroke="#5D3A1A" stroke-width="5" fill="none" stroke-linecap="round"/>')
        mouth = '<ellipse cx="64" cy="90" rx="8" ry="6" fill="#5D3A1A"/>'
        extra = '<text x="92" y="30" font-family="DejaVu Sans" font-weight="bold" font-size="26" fill="#5C6BC0">z</text>'
    elif kind == "cry":
        mouth = '<path d="M40 96 Q64 78 88 96" stroke="#5D3A1A" stroke-width="6" fill="none" stroke-linecap="round"/>'
        extra = ('<path d="M38 62 Q30 90 40 100 Q50 90 42 62Z" fill="#4FC3F7"/>'
                 '<path d="M90 62 Q98 90 88 100 Q78 90 86 62Z" fill="#4FC3F7"/>')
    elif kind == "kiss":
        eyes = ('<path d="M34 54 Q44 46 54 54" stroke="#5D3A1A" stroke-width="5" fill="none" stroke-linecap="round"/>'
                f'<ellipse cx="84" cy="52" rx="7" ry="10" fill="{INK}"/>')
        mouth = '<path d="M60 80 Q72 84 62 90 Q72 96 60 100" stroke="#5D3A1A" stroke-width="5" fill="none" stroke-linecap="round"/>'
        extra = '<path d="M100 84 C88 76 92 64 100 72 C108 64 112 76 100 84Z" fill="#E53935"/>'
    elif kind == "tongue":
        mouth = ('<path d="M38 80 Q64 100 90 80" stroke="#5D3A1A" stroke-width="6" fill="none" stroke-linecap="round"/>'
                 '<path d="M58 88 L58 102 Q64 112 72 102 L72 88Z" fill="#FF6F61"/>')
        eyes = ('<ellipse cx="44" cy="52" rx="7" ry="10" fill="#1E2433"/>'
                '<path d="M74 54 Q84 46 94 54" stroke="#5D3A1A" stroke-width="6" fill="none" stroke-linecap="round"/>')
    return (f'<defs><radialGradient id="f" cx="0.4" cy="0.35" r="0.7"><stop offset="0" stop-color="{shade(yellow, 0.35)}"/>'
            f'<stop offset="1" stop-color="{shade(yellow, -0.12)}"/></radialGradient></defs>'
            f'<circle cx="64" cy="66" r="58" fill="#000" opacity="0.15"/>'
            f'<circle cx="64" cy="62" r="58" fill="url(#f)"/>{eyes}{mouth}{extra}')


EMOJI = ["smile", "laugh", "wink", "love", "cool", "angry", "sad", "surprised", "sleepy", "cry", "kiss", "tongue"]


def make_people():
    for i in range(len(AVATAR_BG)):
        sprite(f"Avtar/{i}", 160, 160, avatar(i))
    for n, kind in enumerate(EMOJI, start=1):
        sprite(f"Emoji/E_{n}", 128, 128, emoji_face(kind))
    sprite("images/user-default", 160, 160,
           '<circle cx="80" cy="80" r="80" fill="#B0BEC5"/><circle cx="80" cy="64" r="28" fill="#ECEFF1"/>'
           '<path d="M28 140 Q32 100 80 98 Q128 100 132 140 Q108 160 80 160 Q52 160 28 140Z" fill="#ECEFF1"/>')


# ---------------------------------------------------------------- tokens
def pawn(colour):
    dark, light = shade(colour, -0.35), shade(colour, 0.45)
    return (f'<defs>{grad("g", light, colour)}</defs>'
            f'<ellipse cx="48" cy="88" rx="30" ry="7" fill="#000" opacity="0.25"/>'
            f'<path d="M22 86 Q22 70 36 64 L40 52 Q28 44 28 32 Q28 12 48 12 Q68 12 68 32 Q68 44 56 52 '
            f'L60 64 Q74 70 74 86Z" fill="url(#g)" stroke="{dark}" stroke-width="3"/>'
            f'<ellipse cx="41" cy="26" rx="7" ry="5" fill="#FFF" opacity="0.6"/>')


def goti(colour):
    dark, light = shade(colour, -0.35), shade(colour, 0.5)
    return (f'<defs>{grad("g", light, colour)}</defs>'
            f'<ellipse cx="48" cy="90" rx="22" ry="5" fill="#000" opacity="0.25"/>'
            f'<path d="M48 92 Q20 58 20 38 A28 28 0 1 1 76 38 Q76 58 48 92Z" fill="url(#g)" '
            f'stroke="{dark}" stroke-width="3"/>'
            f'<circle cx="48" cy="38" r="14" fill="#FFF"/><circle cx="48" cy="38" r="9" fill="{colour}"/>')


def make_tokens():
    # Snakes & Ladders pawns: t1 red, t2 green, t3 blue, t4 yellow.
    for name, colour in [("t1", LUDO["red"]), ("t2", LUDO["green"]), ("t3", LUDO["blue"]), ("t4", LUDO["yellow"])]:
        sprite(f"images/{name}", 96, 96, pawn(colour))
    for name, colour in LUDO.items():
        sprite(f"Goti/{name}", 96, 96, goti(colour))
    sprite("Goti/white", 96, 96, goti("#FFFFFF"))
    sprite("Goti/glow", 128, 128,
           '<defs><radialGradient id="r"><stop offset="0.55" stop-color="#FFF59D" stop-opacity="0"/>'
           '<stop offset="0.75" stop-color="#FFEB3B" stop-opacity="0.9"/><stop offset="1" stop-color="#FFEB3B" '
           'stop-opacity="0"/></radialGradient></defs><circle cx="64" cy="64" r="64" fill="url(#r)"/>')


# ---------------------------------------------------------------- boards
from sprites_ludo import star  # noqa: E402  (one five-pointed star for every picture)


def ludo_board():
    c = 48  # one cell of the 15 × 15 grid
    out = ['<rect width="720" height="720" rx="18" fill="#FAFAFA"/>']
    yard = {"red": (0, 0), "green": (9, 0), "yellow": (9, 9), "blue": (0, 9)}
    for colour, (gx, gy) in yard.items():
        x, y = gx * c, gy * c
        out.append(f'<rect x="{x + 4}" y="{y + 4}" width="{6 * c - 8}" height="{6 * c - 8}" rx="22" fill="{LUDO[colour]}"/>')
        out.append(f'<rect x="{x + c}" y="{y + c}" width="{4 * c}" height="{4 * c}" rx="18" fill="#FFF"/>')
        for dx, dy in [(1.9, 1.9), (4.1, 1.9), (1.9, 4.1), (4.1, 4.1)]:
            out.append(f'<circle cx="{x + dx * c}" cy="{y + dy * c}" r="{c * 0.62}" fill="{LUDO_LIGHT[colour]}" '
                       f'stroke="{LUDO[colour]}" stroke-width="5"/>')
    # Track cells: the three columns / rows of each arm.
    cells = []
    for i in range(6):
        for j in range(3):
            cells += [(6 + j, i), (6 + j, 9 + i), (i, 6 + j), (9 + i, 6 + j)]
    home = {"red": [(k, 7) for k in range(1, 6)], "green": [(7, k) for k in range(1, 6)],
            "yellow": [(14 - k, 7) for k in range(1, 6)], "blue": [(7, 14 - k) for k in range(1, 6)]}
    start = {"red": (1, 6), "green": (8, 1), "yellow": (13, 8), "blue": (6, 13)}
    stars = [(6, 2), (12, 6), (8, 12), (2, 8)]
    coloured = {}
    for colour in LUDO:
        for cell in home[colour] + [start[colour]]:
            coloured[cell] = LUDO[colour]
    for (gx, gy) in cells:
        fill = coloured.get((gx, gy), "#FFFFFF")
        out.append(f'<rect x="{gx * c}" y="{gy * c}" width="{c}" height="{c}" fill="{fill}" stroke="#9E9E9E" stroke-width="1.5"/>')
    for (gx, gy) in stars:
        out.append(star(gx * c + c / 2, gy * c + c / 2, c * 0.36, "none", "#757575"))
    for colour, (gx, gy) in start.items():
        out.append(star(gx * c + c / 2, gy * c + c / 2, c * 0.36, "#FFFFFF"))
    # Centre: four triangles pointing home.
    m0, m1, mid = 6 * c, 9 * c, 7.5 * c
    tri = {"red": f"{m0},{m0} {mid},{mid} {m0},{m1}", "green": f"{m0},{m0} {mid},{mid} {m1},{m0}",
           "yellow": f"{m1},{m0} {mid},{mid} {m1},{m1}", "blue": f"{m0},{m1} {mid},{mid} {m1},{m1}"}
    for colour, pts in tri.items():
        out.append(f'<polygon points="{pts}" fill="{LUDO[colour]}" stroke="#FFF" stroke-width="2"/>')
    out.append('<rect width="720" height="720" rx="18" fill="none" stroke="#37474F" stroke-width="6"/>')
    return "".join(out)


from sprites_snakes import snakes_board  # noqa: E402  (the board the scene is laid out on)


def make_boards():
    sprite("Board/ludo", 720, 720, ludo_board())
    sprite("Board/snakes", 720, 720, snakes_board())
    sprite("Board/cell", 64, 64, '<rect x="1" y="1" width="62" height="62" fill="#FFF" stroke="#9E9E9E" stroke-width="2"/>')
    sprite("Board/star", 64, 64, star(32, 32, 26, "#FFFFFF", "#757575"))
    sprite("Board/arrow", 64, 64, '<path d="M10 26 L36 26 L36 12 L56 32 L36 52 L36 38 L10 38Z" fill="#FFF"/>')
    sprite("Board/home", 192, 192, '<polygon points="0,0 96,96 0,192" fill="#E53935"/><polygon points="0,0 96,96 192,0" fill="#43A047"/>'
           '<polygon points="192,0 96,96 192,192" fill="#FDD835"/><polygon points="0,192 96,96 192,192" fill="#1E88E5"/>')


# ---------------------------------------------------------------- interface
def button(colour, w=480, h=120):
    top, bottom, edge = shade(colour, 0.25), colour, shade(colour, -0.35)
    r = h * 0.45
    return (f'<defs>{grad("g", top, bottom)}</defs>'
            f'<rect x="4" y="10" width="{w - 8}" height="{h - 14}" rx="{r}" fill="{edge}"/>'
            f'<rect x="4" y="4" width="{w - 8}" height="{h - 16}" rx="{r}" fill="url(#g)"/>'
            f'<rect x="{r * 0.6}" y="12" width="{w - r * 1.2}" height="{h * 0.22}" rx="{h * 0.11}" fill="#FFF" opacity="0.22"/>')


def coin(size=96):
    return (f'<defs>{grad("g", "#FFE082", GOLD_DARK)}</defs>'
            f'<circle cx="48" cy="50" r="44" fill="#B37400"/><circle cx="48" cy="46" r="44" fill="url(#g)"/>'
            f'<circle cx="48" cy="46" r="34" fill="none" stroke="#FFF3C4" stroke-width="4" opacity="0.8"/>'
            f'<text x="48" y="62" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" '
            f'font-size="44" fill="#8A5A00">\u20b9</text>')


def icon(body, stroke="#FFFFFF"):
    return (f'<g fill="none" stroke="{stroke}" stroke-width="8" stroke-linecap="round" '
            f'stroke-linejoin="round">{body}</g>')


ICONS = {
    "back": icon('<path d="M60 16 L28 48 L60 80"/>'),
    "close": icon('<path d="M24 24 L72 72 M72 24 L24 72"/>'),
    "menu": icon('<path d="M18 26 H78 M18 48 H78 M18 70 H78"/>'),
    "plus": icon('<path d="M48 18 V78 M18 48 H78"/>'),
    "check": icon('<path d="M18 50 L40 72 L80 26"/>'),
    "settings": icon('<circle cx="48" cy="48" r="14"/>' + "".join(
        f'<path d="M{48 + 26 * math.cos(a):.1f} {48 + 26 * math.sin(a):.1f} L{48 + 38 * math.cos(a):.1f} '
        f'{48 + 38 * math.sin(a):.1f}"/>' for a in [k * math.pi / 4 for k in range(8)]) +
        '<circle cx="48" cy="48" r="26"/>'),
    "chat": icon('<path d="M16 22 H80 V64 H44 L26 80 V64 H16Z"/>'),
    "emoji": icon('<circle cx="48" cy="48" r="34"/><path d="M32 56 Q48 72 64 56"/>'
                  '<path d="M36 38 V40 M60 38 V40"/>'),
    "share": icon('<circle cx="26" cy="48" r="10"/><circle cx="70" cy="24" r="10"/><circle cx="70" cy="72" r="10"/>'
                  '<path d="M35 43 L61 29 M35 53 L61 67"/>'),
    "sound_on": icon('<path d="M16 38 H32 L52 20 V76 L32 58 H16Z"/><path d="M64 34 Q74 48 64 62 M72 24 Q90 48 72 72"/>'),
    "sound_off": icon('<path d="M16 38 H32 L52 20 V76 L32 58 H16Z"/><path d="M64 36 L84 60 M84 36 L64 60"/>'),
    "music": icon('<path d="M36 70 V20 L76 12 V62"/><circle cx="28" cy="70" r="10"/><circle cx="68" cy="62" r="10"/>'),
    "notification": icon('<path d="M24 66 Q28 60 28 44 Q28 22 48 20 Q68 22 68 44 Q68 60 72 66Z"/><path d="M40 76 Q48 84 56 76"/>'),
    "wallet": icon('<rect x="14" y="26" width="68" height="50" rx="8"/><path d="M60 46 H82 V60 H60Z"/><path d="M22 26 L62 14 L66 26"/>'),
    "history": icon('<circle cx="48" cy="48" r="32"/><path d="M48 28 V48 L62 58"/>'),
    "leaderboard": icon('<path d="M14 80 H82 M22 80 V52 H38 V80 M40 80 V30 H56 V80 M58 80 V44 H74 V80"/>'),
    "offer": icon('<path d="M50 14 H80 V44 L46 78 L16 48Z"/><circle cx="66" cy="28" r="5"/>'),
    "logout": icon('<path d="M40 16 H18 V80 H40"/><path d="M36 48 H82 M64 30 L82 48 L64 66"/>'),
    "profile": icon('<circle cx="48" cy="34" r="16"/><path d="M18 82 Q20 56 48 56 Q76 56 78 82"/>'),
    "support": icon('<path d="M20 56 V46 Q20 18 48 18 Q76 18 76 46 V56"/><rect x="14" y="50" width="14" height="24" rx="5"/>'
                    '<rect x="68" y="50" width="14" height="24" rx="5"/><path d="M74 74 Q70 84 54 84"/>'),
    "home": icon('<path d="M14 46 L48 16 L82 46"/><path d="M24 38 V80 H72 V38"/><path d="M40 80 V58 H56 V80"/>'),
    "lock": icon('<rect x="20" y="42" width="56" height="40" rx="8"/><path d="M32 42 V30 Q32 14 48 14 Q64 14 64 30 V42"/>'),
    "mail": icon('<rect x="12" y="22" width="72" height="52" rx="6"/><path d="M14 26 L48 52 L82 26"/>'),
    "phone": icon('<rect x="28" y="10" width="40" height="76" rx="8"/><path d="M42 74 H54"/>'),
    "info": icon('<circle cx="48" cy="48" r="34"/><path d="M48 44 V66 M48 30 V31"/>'),
    "copy": icon('<rect x="32" y="32" width="44" height="48" rx="6"/><path d="M20 62 V20 Q20 16 24 16 H60"/>'),
    "refresh": icon('<path d="M76 48 A28 28 0 1 1 66 26"/><path d="M68 10 V28 H50"/>'),
    "gift": icon('<rect x="16" y="38" width="64" height="16"/><path d="M22 54 V82 H74 V54 M48 38 V82"/>'
                 '<path d="M48 38 Q30 14 24 30 Q24 38 48 38 Q72 38 72 30 Q66 14 48 38"/>'),
    "user_add": icon('<circle cx="40" cy="34" r="14"/><path d="M12 80 Q14 56 40 56 Q60 56 64 70"/><path d="M74 42 V66 M62 54 H86"/>'),
    "search": icon('<circle cx="42" cy="42" r="24"/><path d="M60 60 L82 82"/>'),
    "edit": icon('<path d="M20 76 L24 58 L64 18 L78 32 L38 72Z"/><path d="M56 26 L70 40"/>'),
}


def make_interface():
    for name in ["green", "orange", "blue", "red", "purple", "grey", "gold", "white"]:
        SLICES[f"UI/button_{name}"] = (60, 56, 60, 60)
    SLICES.update({"UI/panel": (48, 48, 48, 56), "UI/panel_dark": (48, 48, 48, 56), "UI/input": (26, 26, 26, 26),
                   "UI/seat": (30, 30, 30, 30), "images/Button_coins": (100, 30, 34, 30),
                   "images/Button_coins_selected": (100, 30, 34, 30), "images/new/selected_amount": (24, 24, 24, 24),
                   "images/new/unselected_amount": (24, 24, 24, 24)})
    for name, colour in [("green", "#2ECC71"), ("orange", "#F39C12"), ("blue", "#3498DB"), ("red", "#E74C3C"),
                         ("purple", "#8E44AD"), ("grey", "#95A5A6"), ("gold", GOLD)]:
        sprite(f"UI/button_{name}", 480, 120, button(colour))
    sprite("UI/button_white", 480, 120, button("#F5F7FA"))
    sprite("UI/panel", 600, 800, '<rect x="6" y="14" width="588" height="780" rx="36" fill="#000" opacity="0.25"/>'
           '<rect x="6" y="6" width="588" height="780" rx="36" fill="#FFFFFF"/>')
    sprite("UI/panel_dark", 600, 800, f'<defs>{grad("g", "#2B3A67", "#1B2444")}</defs>'
           '<rect x="6" y="14" width="588" height="780" rx="36" fill="#000" opacity="0.35"/>'
           '<rect x="6" y="6" width="588" height="780" rx="36" fill="url(#g)" stroke="#3E5189" stroke-width="4"/>')
    sprite("UI/input", 560, 96, '<rect x="3" y="3" width="554" height="90" rx="20" fill="#FFFFFF" stroke="#C5CAE9" stroke-width="4"/>')
    sprite("UI/topbar", 720, 128, f'<defs>{grad("g", "#3949AB", "#1A237E")}</defs><rect width="720" height="128" fill="url(#g)"/>'
           '<rect y="122" width="720" height="6" fill="#FFC83D"/>')
    sprite("UI/background", 720, 1280, f'<defs>{grad("g", "#283593", "#0D1333")}'
           '<radialGradient id="r" cx="0.5" cy="0.3" r="0.6"><stop offset="0" stop-color="#5C6BC0" stop-opacity="0.55"/>'
           '<stop offset="1" stop-color="#5C6BC0" stop-opacity="0"/></radialGradient></defs>'
           '<rect width="360" height="640" fill="url(#g)"/><rect width="360" height="640" fill="url(#r)"/>' +
           "".join(f'<circle cx="{(i * 137 + i * i * 53) % 360}" cy="{(i * 211 + i * i * 31) % 640}" r="{1 + i % 3}" fill="#FFF" opacity="0.18"/>'
                   for i in range(40)), view=(360, 640))
    sprite("UI/seat", 240, 120, '<rect x="3" y="3" width="234" height="114" rx="24" fill="#1B2444" stroke="#FFC83D" stroke-width="5"/>')
    sprite("UI/chat_bubble", 320, 140, '<path d="M24 4 H296 Q316 4 316 24 V96 Q316 116 296 116 H80 L44 138 L52 116 H24 '
           'Q4 116 4 96 V24 Q4 4 24 4Z" fill="#FFFFFF" stroke="#C5CAE9" stroke-width="4"/>')
    sprite("UI/timer_ring", 160, 160, '<circle cx="80" cy="80" r="70" fill="none" stroke="#FFFFFF" stroke-width="12"/>')
    sprite("UI/dot", 32, 32, '<circle cx="16" cy="16" r="14" fill="#FFFFFF"/>')
    sprite("UI/shadow", 64, 64, '<rect width="64" height="64" fill="#000" opacity="0.6"/>')
    sprite("images/spinner", 128, 128,
           '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#FFC83D"/>'
           '<stop offset="1" stop-color="#FFC83D" stop-opacity="0.1"/></linearGradient></defs>'
           '<circle cx="64" cy="64" r="48" fill="none" stroke="#FFFFFF" stroke-opacity="0.15" stroke-width="14"/>'
           '<path d="M64 16 A48 48 0 1 1 16 64" fill="none" stroke="url(#g)" stroke-width="14" stroke-linecap="round"/>')
    sprite("images/logo", 400, 400,
           f'<defs>{grad("g", "#FFD54F", "#FF8F00")}</defs>'
           '<circle cx="200" cy="200" r="190" fill="url(#g)"/><circle cx="200" cy="200" r="168" fill="#1A237E"/>'
           '<g transform="translate(86,96) scale(1.3)">' + die(6, angle=-12) + '</g>'
           '<g transform="translate(206,170) scale(1.45)">' + goti(LUDO["red"]).replace('id="g"', 'id="gr"')
           .replace("url(#g)", "url(#gr)") + '</g>')
    for name, body in ICONS.items():
        sprite(f"Icons/{name}", 96, 96, body)
    sprite("Icons/coin", 96, 96, coin())
    sprite("Icons/rupee", 96, 96, '<text x="48" y="76" text-anchor="middle" font-family="DejaVu Sans" '
           'font-weight="bold" font-size="80" fill="#FFFFFF">\u20b9</text>')
    sprite("Icons/trophy", 96, 96, f'<defs>{grad("g", "#FFE082", GOLD_DARK)}</defs>'
           '<path d="M28 14 H68 V40 Q68 62 48 64 Q28 62 28 40Z" fill="url(#g)"/>'
           '<path d="M28 22 H14 Q14 44 30 46 M68 22 H82 Q82 44 66 46" fill="none" stroke="#E09B00" stroke-width="6"/>'
           '<rect x="42" y="62" width="12" height="14" fill="#E09B00"/><rect x="26" y="76" width="44" height="10" rx="4" fill="#8A5A00"/>')
    sprite("Icons/star", 96, 96, star(48, 50, 40, GOLD, GOLD_DARK))
    sprite("Icons/whatsapp", 96, 96, '<circle cx="48" cy="46" r="38" fill="#25D366"/><path d="M20 84 L28 62 L40 72Z" fill="#25D366"/>'
           '<path d="M36 30 Q30 34 32 44 Q38 60 56 66 Q64 68 68 60 L60 54 L54 58 Q44 54 40 44 L44 38Z" fill="#FFFFFF"/>')


# ---------------------------------------------------------------- lobby pictures
def card(title, colour, art):
    return (f'<defs>{grad("g", shade(colour, 0.3), shade(colour, -0.35))}</defs>'
            f'<rect x="6" y="14" width="308" height="400" rx="32" fill="#000" opacity="0.3"/>'
            f'<rect x="6" y="6" width="308" height="400" rx="32" fill="url(#g)"/>'
            f'<circle cx="160" cy="170" r="112" fill="#FFFFFF" opacity="0.12"/>{art}'
            f'<rect x="30" y="320" width="260" height="64" rx="32" fill="#000" opacity="0.25"/>'
            f'<text x="160" y="363" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" '
            f'font-size="28" fill="#FFFFFF">{title}</text>')


def placed(svg_body, x, y, s, gid):
    return (f'<g transform="translate({x},{y}) scale({s})">' +
            svg_body.replace('id="g"', f'id="{gid}"').replace("url(#g)", f"url(#{gid})") + '</g>')


def make_lobby():
    one = placed(goti(LUDO["red"]), 50, 90, 1.3, "a") + placed(goti(LUDO["blue"]), 150, 90, 1.3, "b") + \
        '<text x="160" y="300" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="30" fill="#FFC83D">VS</text>'
    four = "".join(placed(goti(LUDO[c]), 40 + i * 62, 110 + (i % 2) * 30, 0.95, f"c{i}") for i, c in enumerate(LUDO))
    friends = (placed(goti(LUDO["green"]), 60, 100, 1.1, "d") + placed(goti(LUDO["yellow"]), 160, 100, 1.1, "e") +
               '<path d="M110 250 Q160 290 210 250" stroke="#FFF" stroke-width="10" fill="none" stroke-linecap="round"/>')
    sprite("images/1-On-1", 320, 420, card("1 ON 1", "#E53935", one))
    sprite("images/4-Players-Live", 320, 420, card("4 PLAYERS", "#1E88E5", four))
    sprite("images/play-with-friends", 320, 420, card("FRIENDS", "#43A047", friends))
    sprite("images/practice", 320, 420, card("PRACTICE", "#8E24AA", placed(die(6), 96, 70, 1.0, "p")))
    sprite("images/snakes-ladders", 320, 420, card("SNAKES", "#FB8C00",
           '<path d="M110 90 L110 300 M190 90 L190 300 M110 130 H190 M110 180 H190 M110 230 H190 M110 280 H190" '
           'stroke="#FFF" stroke-width="10" stroke-linecap="round"/>'))
    coin_small = f'<g transform="translate(18,21) scale(0.5)">{coin()}</g>'
    for name, edge, fill in [("Button_coins", "#3E5189", "#24305A"), ("Button_coins_selected", GOLD, "#3A4A8A")]:
        glow = f'<rect x="2" y="2" width="236" height="96" rx="26" fill="{GOLD}" opacity="0.35"/>' if "selected" in name else ""
        sprite(f"images/{name}", 240, 100, glow + f'<rect x="8" y="8" width="224" height="84" rx="22" fill="{fill}" '
               f'stroke="{edge}" stroke-width="5"/>' + coin_small)
    for name, fill, stroke in [("selected_amount", "#2ECC71", "#1E8449"), ("unselected_amount", "#FFFFFF", "#C5CAE9")]:
        sprite(f"images/new/{name}", 200, 80, f'<rect x="4" y="4" width="192" height="72" rx="18" fill="{fill}" '
               f'stroke="{stroke}" stroke-width="4"/>')
    sprite("images/new/selected", 32, 32, f'<circle cx="16" cy="16" r="12" fill="{GOLD}"/>')
    sprite("images/new/unselected", 32, 32, '<circle cx="16" cy="16" r="10" fill="#FFFFFF" opacity="0.45"/>')
    sprite("images/new/selected_box", 64, 64, '<rect x="4" y="4" width="56" height="56" rx="12" fill="#2ECC71"/>'
           '<path d="M16 33 L28 45 L49 20" stroke="#FFF" stroke-width="7" fill="none" stroke-linecap="round" stroke-linejoin="round"/>')
    sprite("images/new/unselected_box", 64, 64, '<rect x="6" y="6" width="52" height="52" rx="12" fill="none" '
           'stroke="#B0BEC5" stroke-width="5"/>')
    sprite("images/varified", 64, 64, '<circle cx="32" cy="32" r="28" fill="#2ECC71"/>'
           '<path d="M18 33 L28 43 L46 22" stroke="#FFF" stroke-width="6" fill="none" stroke-linecap="round" stroke-linejoin="round"/>')


def main():
    only = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else ""
    make_dice()
    make_people()
    make_tokens()
    make_boards()
    make_interface()
    make_lobby()
    import sprites_ludo  # the Ludo match screen's pictures
    sprites_ludo.make(sprite, SLICES)
    import sprites_wallet  # the wallet screens' pictures
    sprites_wallet.make(sprite, grad, shade)
    import sprites_social  # the leaderboard, share and complaint screens' pictures
    sprites_social.make(sprite, grad)
    written = 0
    with tempfile.TemporaryDirectory() as tmp:
        for path, w, h, svg in SPRITES:
            if only and not path.startswith(only):
                continue
            out = os.path.join(ROOT, path + ".png")
            os.makedirs(os.path.dirname(out), exist_ok=True)
            src = os.path.join(tmp, "sprite.svg")
            with open(src, "w", encoding="utf-8") as f:
                f.write(svg)
            subprocess.run(["rsvg-convert", "-w", str(w), "-h", str(h), "-o", out, src], check=True)
            slice_file = os.path.join(ROOT, path + ".slice")
            if path in SLICES:
                with open(slice_file, "w", encoding="utf-8") as f:
                    f.write(" ".join(str(v) for v in SLICES[path]) + "\n")
            elif os.path.exists(slice_file):
                os.remove(slice_file)
            written += 1
    print(f"wrote {written} sprites under {os.path.normpath(ROOT)}")


if __name__ == "__main__":
    main()
