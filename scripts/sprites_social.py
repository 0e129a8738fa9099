"""Sprites of the social screens: the leaderboard's medals, crown and tabs, and the pictures
of the share and complaint screens.

Imported by make-sprites.py, which owns drawing and writing; run that script to regenerate.
"""

from sprites_ludo import star

MEDALS = {1: ("#FFE082", "#FFB300", "#8D6E00"), 2: ("#F5F5F5", "#B0BEC5", "#546E7A"),
          3: ("#FFCCBC", "#D0764A", "#6D3A1E")}


def medal(place, grad):
    light, dark, ink = MEDALS[place]
    return (f'<defs>{grad("m", light, dark)}</defs>'
            '<path d="M34 4 L52 4 L64 44 L46 44 Z" fill="#E53935"/>'
            '<path d="M94 4 L76 4 L64 44 L82 44 Z" fill="#1E88E5"/>'
            '<circle cx="64" cy="82" r="42" fill="#000" opacity="0.25"/>'
            f'<circle cx="64" cy="78" r="42" fill="url(#m)" stroke="{ink}" stroke-width="4"/>'
            f'<circle cx="64" cy="78" r="31" fill="none" stroke="{light}" stroke-width="3" opacity="0.8"/>'
            f'<text x="64" y="93" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" '
            f'font-size="42" fill="{ink}">{place}</text>')


def crown(grad):
    return (f'<defs>{grad("c", "#FFF59D", "#FFB300")}</defs>'
            '<path d="M12 92 L22 30 L46 60 L64 14 L82 60 L106 30 L116 92 Z" fill="#000" opacity="0.2" '
            'transform="translate(0 4)"/>'
            '<path d="M12 92 L22 30 L46 60 L64 14 L82 60 L106 30 L116 92 Z" fill="url(#c)" '
            'stroke="#C77800" stroke-width="4" stroke-linejoin="round"/>'
            '<rect x="12" y="92" width="104" height="18" rx="6" fill="#FFB300" stroke="#C77800" stroke-width="4"/>'
            '<circle cx="64" cy="70" r="9" fill="#E53935"/><circle cx="36" cy="78" r="6" fill="#1E88E5"/>'
            '<circle cx="92" cy="78" r="6" fill="#43A047"/>')


def tab(label):
    # Drawn light: the panel tints the chosen tab yellow and dims the other.
    return ('<rect x="4" y="8" width="292" height="66" rx="33" fill="#000" opacity="0.25"/>'
            '<rect x="4" y="4" width="292" height="66" rx="33" fill="#FFFFFF" stroke="#FFF8D0" stroke-width="3"/>'
            f'<text x="150" y="49" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" '
            f'font-size="30" fill="#3A2A00">{label}</text>')


def refer_picture(grad):
    """Two friends and a gift with coins: the invitation pays both sides."""
    people = []
    for cx, body in ((70, "#1E88E5"), (250, "#43A047")):
        people.append(f'<circle cx="{cx}" cy="92" r="34" fill="#FFCC80"/>'
                      f'<path d="M{cx - 52} 210 Q{cx - 52} 138 {cx} 138 Q{cx + 52} 138 {cx + 52} 210 Z" fill="{body}"/>')
    coins = "".join(f'<circle cx="{x}" cy="{y}" r="16" fill="#FFC83D" stroke="#E09B00" stroke-width="4"/>'
                    f'<text x="{x}" y="{y + 7}" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" '
                    f'font-size="18" fill="#8D5A00">&#8377;</text>' for x, y in ((128, 40), (192, 30), (160, 8)))
    return (f'<defs>{grad("box", "#FF7043", "#D84315")}{grad("lid", "#FF8A65", "#E64A19")}</defs>'
            + "".join(people) +
            '<rect x="110" y="110" width="100" height="92" rx="8" fill="url(#box)"/>'
            '<rect x="100" y="88" width="120" height="30" rx="8" fill="url(#lid)"/>'
            '<rect x="152" y="88" width="16" height="114" fill="#FFD54F"/>'
            '<path d="M160 88 Q132 54 120 76 Q126 92 160 88 Q188 54 200 76 Q194 92 160 88 Z" fill="#FFD54F"/>'
            + coins + star(40, 30, 14, "#FFD54F") + star(286, 40, 11, "#FFD54F"))


def support_picture(grad):
    """An envelope and a chat bubble: support answers in writing."""
    return (f'<defs>{grad("env", "#FFFFFF", "#D5DCEA")}{grad("bub", "#4CD964", "#1E9E4A")}</defs>'
            '<rect x="20" y="60" width="190" height="130" rx="12" fill="url(#env)" stroke="#8A96B0" stroke-width="4"/>'
            '<path d="M24 66 L115 136 L206 66" fill="none" stroke="#8A96B0" stroke-width="5" stroke-linejoin="round"/>'
            '<path d="M170 20 h110 a22 22 0 0 1 22 22 v56 a22 22 0 0 1 -22 22 h-60 l-28 26 v-26 h-22 '
            'a22 22 0 0 1 -22 -22 v-56 a22 22 0 0 1 22 -22 z" fill="url(#bub)"/>'
            '<circle cx="200" cy="70" r="9" fill="#FFF"/><circle cx="225" cy="70" r="9" fill="#FFF"/>'
            '<circle cx="250" cy="70" r="9" fill="#FFF"/>')


def make(sprite, grad):
    for place in MEDALS:
        sprite(f"Leader/medal_{place}", 128, 128, medal(place, grad))
    sprite("Leader/crown", 128, 128, crown(grad))
    sprite("Leader/tab_today", 300, 78, tab("Today"))
    sprite("Leader/tab_winners", 300, 78, tab("Winners"))
    sprite("Social/refer", 320, 220, refer_picture(grad))
    sprite("Social/support", 320, 200, support_picture(grad))
