"""Sprites of the wallet screens: the tab buttons of the transaction and game history panels.

Imported by make-sprites.py, which owns drawing and writing; run that script to regenerate.
"""

TAB_W, TAB_H = 300, 84


def tab(label, active, grad, shade):
    if active:
        top, bottom, ink, edge = "#FFD54F", "#FF9F00", "#1E2433", "#FFF3C4"
    else:
        top, bottom, ink, edge = "#33457A", "#223058", "#B8C4DA", "#3E5189"
    size = 28 if len(label) < 12 else 23  # the long game name still fits the tab
    label = label.replace("&", "&amp;")
    return (f'<defs>{grad("g", top, bottom)}</defs>'
            f'<rect x="4" y="8" width="{TAB_W - 8}" height="{TAB_H - 10}" rx="22" fill="#000" opacity="0.25"/>'
            f'<rect x="4" y="4" width="{TAB_W - 8}" height="{TAB_H - 10}" rx="22" fill="url(#g)" '
            f'stroke="{edge}" stroke-width="3"/>'
            f'<text x="{TAB_W // 2}" y="{TAB_H // 2 + 8}" text-anchor="middle" font-family="DejaVu Sans" '
            f'font-weight="bold" font-size="{size}" fill="{ink}">{label}</text>')


# Sprite name (as the panels ask for it) -> (label, active).
TABS = {
    "Purchase-Active": ("Purchases", True),
    "Purchase-Inactive": ("Purchases", False),
    "Redeem-Active": ("Redeems", True),
    "Redeem-Inactive": ("Redeems", False),
    "Ludo-active": ("Ludo", True),
    "Ludo-Inactive": ("Ludo", False),
    "Snake-&-ladder-Active": ("Snakes & Ladders", True),
    "Snake-&-Ladder": ("Snakes & Ladders", False),
}


def make(sprite, grad, shade):
    for name, (label, active) in TABS.items():
        sprite(f"New Designs/Assets/Update/{name}", TAB_W, TAB_H, tab(label, active, grad, shade))
