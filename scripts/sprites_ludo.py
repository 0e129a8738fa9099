"""The Ludo match screen's pictures and its board geometry.

The geometry here is the one "GameScene" is laid out from (scripts/make-ludo-scene.py), so
the cells of the scene sit exactly on the squares of the picture. The board is a 15 x 15
grid; cells are named as the client numbers them: 1 to 52 the track, clockwise on screen,
53 to 76 the home columns and home cells of the seats tagged Player2 (top), Player4
(right), Player1 (bottom) and Player3 (left).

As drawn, the bottom seat is red, the left green, the top yellow and the right blue: the
colours follow each other clockwise in play order, the way the seats are given colours
relative to the local player's.
"""
import math

COLOURS = {"red": "#E53935", "green": "#43A047", "yellow": "#FDD835", "blue": "#1E88E5"}
DARK = {"red": "#B71C1C", "green": "#1B5E20", "yellow": "#C79A00", "blue": "#0D47A1"}
LIGHT = {"red": "#FFCDD2", "green": "#C8E6C9", "yellow": "#FFF59D", "blue": "#BBDEFB"}
# Seat place -> board tag and colour as drawn (bottom, left, top, right: clockwise).
PLACES = ["bottom", "left", "top", "right"]
TAG = {"bottom": "Player1", "left": "Player3", "top": "Player2", "right": "Player4"}
PLACE_COLOUR = {"bottom": "red", "left": "green", "top": "yellow", "right": "blue"}
START_CELL = {"Player1": 28, "Player2": 2, "Player3": 41, "Player4": 15}
HOME_ENTRY = {"Player1": 65, "Player2": 53, "Player3": 71, "Player4": 59}
# The mark on each colour's gotis, so that colour is never the only cue.
MARK = {"red": "circle", "green": "triangle", "yellow": "square", "blue": "diamond"}


def track():
    """The 52 track squares (column, row) clockwise, from the bottom seat's start square."""
    path = []
    path += [(6, r) for r in range(13, 8, -1)]      # up the bottom arm
    path += [(c, 8) for c in range(5, -1, -1)]      # left along the left arm's lower row
    path += [(0, 7), (0, 6)]
    path += [(c, 6) for c in range(1, 6)]           # right along its upper row
    path += [(6, r) for r in range(5, -1, -1)]      # up the top arm
    path += [(7, 0), (8, 0)]
    path += [(8, r) for r in range(1, 6)]           # down its right column
    path += [(c, 6) for c in range(9, 15)]          # right along the right arm
    path += [(14, 7), (14, 8)]
    path += [(c, 8) for c in range(13, 8, -1)]      # back along its lower row
    path += [(8, r) for r in range(9, 15)]          # down the bottom arm
    path += [(7, 14), (6, 14)]
    assert len(path) == 52 and len(set(path)) == 52
    return path


def home_column(place):
    """Five home-column squares then the home square, from the track inwards."""
    return {"bottom": [(7, r) for r in range(13, 8, -1)] + [(7, 8)],
            "top": [(7, r) for r in range(1, 6)] + [(7, 6)],
            "left": [(c, 7) for c in range(1, 6)] + [(6, 7)],
            "right": [(c, 7) for c in range(13, 8, -1)] + [(8, 7)]}[place]


def cells():
    """Cell number -> grid square (column, row); home cells sit at the centre's edges."""
    out = {}
    for i, sq in enumerate(track()):
        out[(i + START_CELL["Player1"] - 1) % 52 + 1] = sq
    for place in PLACES:
        first = HOME_ENTRY[TAG[place]]
        for k, sq in enumerate(home_column(place)):
            out[first + k] = sq
    return out


def start_square(place):
    return cells()[START_CELL[TAG[place]]]


def star_squares():
    t = track()
    return [t[(13 * k + 8) % 52] for k in range(4)]


YARD = {"bottom": (0, 9), "left": (0, 0), "top": (9, 0), "right": (9, 9)}
# Base spots of the four gotis in a yard, in grid units from the yard's corner.
SPOTS = [(1.9, 1.9), (4.1, 1.9), (1.9, 4.1), (4.1, 4.1)]


def base_spots(place):
    gx, gy = YARD[place]
    return [(gx + dx, gy + dy) for dx, dy in SPOTS]


# ---------------------------------------------------------------- pictures
def star(cx, cy, r, fill, stroke="none"):
    pts = []
    for k in range(10):
        rad = r if k % 2 == 0 else r * 0.45
        a = -math.pi / 2 + k * math.pi / 5
        pts.append(f"{cx + rad * math.cos(a):.1f},{cy + rad * math.sin(a):.1f}")
    return f'<polygon points="{" ".join(pts)}" fill="{fill}" stroke="{stroke}" stroke-width="2"/>'


def mark(kind, cx, cy, r, fill):
    if kind == "circle":
        return f'<circle cx="{cx}" cy="{cy}" r="{r * 0.8}" fill="{fill}"/>'
    if kind == "triangle":
        return (f'<polygon points="{cx},{cy - r} {cx + r * 0.95},{cy + r * 0.7} {cx - r * 0.95},{cy + r * 0.7}" '
                f'fill="{fill}"/>')
    if kind == "square":
        s = r * 0.75
        return f'<rect x="{cx - s}" y="{cy - s}" width="{2 * s}" height="{2 * s}" fill="{fill}"/>'
    return f'<polygon points="{cx},{cy - r} {cx + r},{cy} {cx},{cy + r} {cx - r},{cy}" fill="{fill}"/>'


def board(turns=0):
    """The board turned clockwise by `turns` quarter turns; marks and stars stay upright."""
    c = 48
    deg = 90 * turns

    def at(x, y):
        """Where a point of the unturned board lies on the turned one."""
        for _ in range(turns % 4):
            x, y = 720 - y, x
        return x, y

    base = ['<rect width="720" height="720" rx="18" fill="#FAFAFA"/>']
    marks = []
    for place in PLACES:
        colour = PLACE_COLOUR[place]
        gx, gy = YARD[place]
        x, y = gx * c, gy * c
        base.append(f'<rect x="{x + 4}" y="{y + 4}" width="{6 * c - 8}" height="{6 * c - 8}" rx="22" fill="{COLOURS[colour]}"/>')
        base.append(f'<rect x="{x + c * 0.8}" y="{y + c * 0.8}" width="{4.4 * c}" height="{4.4 * c}" rx="22" fill="#FFF"/>')
        for sx, sy in base_spots(place):
            base.append(f'<circle cx="{sx * c}" cy="{sy * c}" r="{c * 0.62}" fill="{LIGHT[colour]}" '
                        f'stroke="{COLOURS[colour]}" stroke-width="5"/>')
            marks.append(mark(MARK[colour], *at(sx * c, sy * c), c * 0.2, COLOURS[colour]))
    coloured = {}
    for place in PLACES:
        for sq in home_column(place)[:5] + [start_square(place)]:
            coloured[sq] = COLOURS[PLACE_COLOUR[place]]
    for gx, gy in track() + [sq for p in PLACES for sq in home_column(p)[:5]]:
        fill = coloured.get((gx, gy), "#FFFFFF")
        base.append(f'<rect x="{gx * c}" y="{gy * c}" width="{c}" height="{c}" fill="{fill}" '
                    f'stroke="#9E9E9E" stroke-width="1.5"/>')
    for gx, gy in star_squares():
        marks.append(star(*at(gx * c + c / 2, gy * c + c / 2), c * 0.38, "#E0E0E0", "#616161"))
    for place in PLACES:
        gx, gy = start_square(place)
        marks.append(star(*at(gx * c + c / 2, gy * c + c / 2), c * 0.38, "#FFFFFF", DARK[PLACE_COLOUR[place]]))
    m0, m1, mid = 6 * c, 9 * c, 7.5 * c
    tri = {"bottom": f"{m0},{m1} {mid},{mid} {m1},{m1}", "top": f"{m0},{m0} {mid},{mid} {m1},{m0}",
           "left": f"{m0},{m0} {mid},{mid} {m0},{m1}", "right": f"{m1},{m0} {mid},{mid} {m1},{m1}"}
    for place, pts in tri.items():
        base.append(f'<polygon points="{pts}" fill="{COLOURS[PLACE_COLOUR[place]]}" stroke="#FFF" stroke-width="2"/>')
    marks.append(f'<circle cx="{mid}" cy="{mid}" r="{c * 0.55}" fill="#FFF" opacity="0.9"/>')
    marks.append(star(mid, mid, c * 0.42, "#FFC83D", "#E09B00"))
    marks.append('<rect width="720" height="720" rx="18" fill="none" stroke="#37474F" stroke-width="6"/>')
    return f'<g transform="rotate({deg} 360 360)">{"".join(base)}</g>{"".join(marks)}'


def shade(hex_colour, k):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    if k >= 0:
        r, g, b = (int(v + (255 - v) * k) for v in (r, g, b))
    else:
        r, g, b = (int(v * (1 + k)) for v in (r, g, b))
    return f"#{r:02X}{g:02X}{b:02X}"


def goti(colour):
    base, dark, light = COLOURS[colour], DARK[colour], shade(COLOURS[colour], 0.5)
    return (f'<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{light}"/>'
            f'<stop offset="1" stop-color="{base}"/></linearGradient></defs>'
            f'<ellipse cx="48" cy="88" rx="26" ry="6" fill="#000" opacity="0.3"/>'
            f'<path d="M48 90 Q18 58 18 38 A30 30 0 1 1 78 38 Q78 58 48 90Z" fill="url(#g)" '
            f'stroke="{dark}" stroke-width="4"/>'
            f'<circle cx="48" cy="38" r="19" fill="#FFF" stroke="{dark}" stroke-width="2"/>'
            + mark(MARK[colour], 48, 38, 12, dark))


def timer_ring():
    """The turn clock around a seat's picture, with a white badge for the seconds."""
    return ('<circle cx="80" cy="72" r="64" fill="none" stroke="#FFC83D" stroke-width="10"/>'
            '<circle cx="80" cy="72" r="64" fill="none" stroke="#FFF3C4" stroke-width="3" stroke-dasharray="6 10"/>'
            '<rect x="48" y="122" width="64" height="36" rx="18" fill="#FFFFFF" stroke="#E09B00" stroke-width="4"/>')


def make(sprite, slices):
    # One picture per local colour: that colour at the bottom, the others clockwise after it.
    for turns, colour in enumerate(["red", "blue", "yellow", "green"]):
        sprite(f"Ludo/board_{colour}", 720, 720, board(turns))
    for colour in COLOURS:
        sprite(f"Ludo/goti_{colour}", 96, 96, goti(colour))
    sprite("Ludo/goti_ring", 96, 96, '<circle cx="48" cy="40" r="40" fill="none" stroke="#FFEB3B" stroke-width="7"/>'
           '<circle cx="48" cy="40" r="45" fill="none" stroke="#FFFFFF" stroke-width="2" opacity="0.8"/>')
    sprite("Ludo/indicator", 64, 64, '<path d="M12 14 H52 L32 50Z" fill="#FFEB3B" stroke="#5D4037" stroke-width="4" '
           'stroke-linejoin="round"/>')
    sprite("Ludo/timer", 160, 160, timer_ring())
    sprite("Ludo/seat", 344, 130, '<rect x="3" y="3" width="338" height="124" rx="26" fill="#1B2444" opacity="0.92"/>'
           '<rect x="3" y="3" width="338" height="124" rx="26" fill="none" stroke="#FFC83D" stroke-width="4"/>')
    slices["Ludo/seat"] = (30, 30, 30, 30)
    sprite("Ludo/avatar_frame", 112, 112, '<circle cx="56" cy="56" r="52" fill="none" stroke="#FFFFFF" stroke-width="6"/>')
    sprite("Ludo/number_strip", 240, 80, '<rect x="2" y="2" width="236" height="76" rx="38" fill="#1B2444" '
           'stroke="#FFC83D" stroke-width="4"/>')
    slices["Ludo/number_strip"] = (38, 38, 38, 38)
    sprite("Ludo/number_button", 96, 96, '<circle cx="48" cy="48" r="44" fill="#FFC83D" stroke="#8A5A00" stroke-width="5"/>'
           '<circle cx="48" cy="40" r="30" fill="#FFE082" opacity="0.6"/>')
    rays = "".join(f'<path d="M128 128 L{128 + 130 * math.cos(math.radians(a - 7)):.1f} '
                   f'{128 + 130 * math.sin(math.radians(a - 7)):.1f} L{128 + 130 * math.cos(math.radians(a + 7)):.1f} '
                   f'{128 + 130 * math.sin(math.radians(a + 7)):.1f}Z" fill="#FFE082" opacity="0.45"/>'
                   for a in range(0, 360, 30))
    sprite("Ludo/rays", 256, 256, f'<defs><clipPath id="c"><circle cx="128" cy="128" r="126"/></clipPath></defs>'
           f'<g clip-path="url(#c)">{rays}</g>')
    sprite("Ludo/dice_holder", 120, 120, '<rect x="4" y="4" width="112" height="112" rx="26" fill="#0D1333" '
           'stroke="#3E5189" stroke-width="4"/>')
    # The result panels' dice check: a die with a green check badge, or with a red warning badge.
    die = ('<rect x="6" y="14" width="70" height="70" rx="14" fill="#FFFFFF" stroke="#3E5189" stroke-width="4"/>'
           '<circle cx="24" cy="32" r="7" fill="#1B2444"/><circle cx="41" cy="49" r="7" fill="#1B2444"/>'
           '<circle cx="58" cy="66" r="7" fill="#1B2444"/>')
    sprite("Ludo/dice_verified", 96, 96, die + '<circle cx="70" cy="70" r="24" fill="#2E9E4F" stroke="#FFFFFF" '
           'stroke-width="4"/><path d="M58 70 L67 79 L83 61" fill="none" stroke="#FFFFFF" stroke-width="7" '
           'stroke-linecap="round" stroke-linejoin="round"/>')
    sprite("Ludo/dice_warning", 96, 96, die + '<path d="M70 44 L95 90 H45Z" fill="#E0452B" stroke="#FFFFFF" '
           'stroke-width="4" stroke-linejoin="round"/><path d="M70 58 V75" stroke="#FFFFFF" stroke-width="7" '
           'stroke-linecap="round"/><circle cx="70" cy="84" r="4" fill="#FFFFFF"/>')
