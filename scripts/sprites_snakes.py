"""The Snakes & Ladders board: its ladders and snakes, the cell geometry and the board picture.

One table for the picture (scripts/make-sprites.py draws "Board/snakes" with snakes_board())
and the scene data (scripts/make-snakes-scene.py lays out the cells and records the table on
the board object); client/snakes/tests/agreement holds the scene's table to the referee's
board in server/room/games/snakes/SnakesBoard.cpp.
"""
import math

from sprites_ludo import shade  # noqa: F401  (the same colour helper as the other pictures)

LADDERS = {2: 23, 8: 34, 20: 77, 32: 68, 41: 79, 74: 88, 85: 95}
SNAKES = {29: 9, 38: 15, 47: 5, 53: 33, 62: 37, 86: 54, 92: 70, 97: 25}


def cell_centre(n, size=72):
    row = (n - 1) // 10
    col = (n - 1) % 10
    if row % 2 == 1:
        col = 9 - col
    return col * size + size / 2, (9 - row) * size + size / 2


def snakes_board():
    s = 72
    palette = ["#FFE082", "#A5D6A7", "#90CAF9", "#F48FB1", "#CE93D8"]
    out = ['<rect width="720" height="720" fill="#FFF8E1"/>']
    numbers = []
    for n in range(1, 101):
        x, y = cell_centre(n)
        fill = palette[(n + ((n - 1) // 10)) % len(palette)]
        out.append(f'<rect x="{x - s / 2}" y="{y - s / 2}" width="{s}" height="{s}" fill="{fill}"/>')
        # drawn over the ladders and snakes, with a halo of the cell's colour, so each stays readable
        numbers.append(f'<text x="{x - s / 2 + 6}" y="{y - s / 2 + 18}" font-family="DejaVu Sans" '
                       f'font-weight="bold" font-size="15" fill="#4E342E" stroke="{fill}" stroke-width="4" '
                       f'stroke-linejoin="round" paint-order="stroke">{n}</text>')
    for a, b in LADDERS.items():
        (x1, y1), (x2, y2) = cell_centre(a), cell_centre(b)
        dx, dy = x2 - x1, y2 - y1
        length = math.hypot(dx, dy)
        nx, ny = -dy / length * 13, dx / length * 13
        rails = "".join(f'<line x1="{x1 + k * nx:.1f}" y1="{y1 + k * ny:.1f}" x2="{x2 + k * nx:.1f}" '
                        f'y2="{y2 + k * ny:.1f}" stroke="#6D4C41" stroke-width="7" stroke-linecap="round"/>'
                        for k in (-1, 1))
        rungs = ""
        steps = max(2, int(length / 26))
        for i in range(1, steps):
            t = i / steps
            px, py = x1 + dx * t, y1 + dy * t
            rungs += (f'<line x1="{px - nx:.1f}" y1="{py - ny:.1f}" x2="{px + nx:.1f}" y2="{py + ny:.1f}" '
                      f'stroke="#A1887F" stroke-width="5"/>')
        out.append(rungs + rails)
    snake_colours = ["#2E7D32", "#C62828", "#6A1B9A", "#EF6C00", "#00838F", "#AD1457", "#558B2F", "#4527A0"]
    for i, (a, b) in enumerate(sorted(SNAKES.items())):
        (hx, hy), (tx, ty) = cell_centre(a), cell_centre(b)
        dx, dy = tx - hx, ty - hy
        length = math.hypot(dx, dy)
        nx, ny = -dy / length, dx / length
        pts = []
        for k in range(0, 41):
            t = k / 40
            wave = math.sin(t * math.pi * 3) * 18 * (1 - t * 0.5)
            pts.append((hx + dx * t + nx * wave, hy + dy * t + ny * wave))
        d = "M" + " L".join(f"{x:.1f} {y:.1f}" for x, y in pts)
        col = snake_colours[i % len(snake_colours)]
        out.append(f'<path d="{d}" stroke="#000" stroke-opacity="0.2" stroke-width="17" fill="none" '
                   f'stroke-linecap="round" transform="translate(2,3)"/>')
        out.append(f'<path d="{d}" stroke="{col}" stroke-width="14" fill="none" stroke-linecap="round"/>')
        out.append(f'<path d="{d}" stroke="{shade(col, 0.45)}" stroke-width="4" fill="none" '
                   f'stroke-dasharray="6 10" stroke-linecap="round"/>')
        out.append(f'<circle cx="{hx:.1f}" cy="{hy:.1f}" r="13" fill="{col}"/>'
                   f'<circle cx="{hx - 5:.1f}" cy="{hy - 3:.1f}" r="3.5" fill="#FFF"/>'
                   f'<circle cx="{hx + 5:.1f}" cy="{hy - 3:.1f}" r="3.5" fill="#FFF"/>'
                   f'<circle cx="{hx - 5:.1f}" cy="{hy - 3:.1f}" r="1.6" fill="#000"/>'
                   f'<circle cx="{hx + 5:.1f}" cy="{hy - 3:.1f}" r="1.6" fill="#000"/>')
    out.extend(numbers)
    out.append('<rect width="720" height="720" fill="none" stroke="#5D4037" stroke-width="8"/>')
    return "".join(out)
