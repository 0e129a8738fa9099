#!/usr/bin/env python3
"""Writes assets/scenes/GameScene.json (the Ludo match screen) and its templates under
assets/scenes/_ludo/ from the board geometry in sprites_ludo.py.

The scene is generated: edit this script, not the JSON, then run
    python3 scripts/make-ludo-scene.py
The object map is described in docs/ludo-screen.md.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sprites_ludo as geo  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "scenes")

# Controller types of the match half of the screen that are registered in the client.
# A type listed here gets its controller entry in the scene; add a type once its class is
# registered (the scene check rejects unknown controllers).
REGISTERED = {"Board", "CellScript", "GotiScript", "NumberPanel", "redPanelScript",
              "greenPanelScript", "yellowPanelScript", "bluePanelScript", "roomlink",
              "Listener", "LoadingPanel", "GameScene", "PlayerScript", "OpponentPlayer",
              "DiceSample", "Rotation", "QuitGameScript",
              "CoinValdationScript", "PrivateTable", "ChallengeFrnd", "ChatPanel", "EmojiScript",
              "SoundScript", "ErrorMessagePanel", "LooserCell", "winnerPanelScript", "DiceCheckLabel"}

CELL = 46                 # one square of the 15 x 15 board, in canvas units
BOARD_POS = (0, -20)      # the board's centre, relative to the canvas centre
SEAT_SIZE = (344, 130)

# Seat object, its place on the board and where its panel sits (relative to the canvas centre).
# OpponentArray positions: 0 opposite the local seat, 1 the colour before it, 2 the colour after.
SEATS = [
    ("Opponent0", "top", (180, -455)),
    ("Opponent1", "right", (180, 415)),
    ("Opponent2", "left", (-180, -455)),
    ("CurrentPlayer", "bottom", (-180, 415)),
]


def calls(*pairs):
    """Button calls on objects whose controllers are registered: ("Canvas", "LobbyAction")."""
    owner = {"Canvas": "GameScene", "QuitGamePanel": "QuitGameScript",
             "CoinValidationPanel": "CoinValdationScript", "CreatePrivateTatble": "PrivateTable",
             "WinnerPanel": "winnerPanelScript"}
    return [{"object": o, "call": c} for o, c in pairs if owner.get(o, o) in REGISTERED]


def controllers(*entries):
    out = [e for e in entries if e["type"] in REGISTERED]
    return {"controllers": out} if out else {}


def ctl(type_, refs=None, fields=None):
    e = {"type": type_}
    if refs:
        e["refs"] = refs
    if fields:
        e["fields"] = fields
    return e


def text(value, size=24, color="#FFFFFF", align="center", bold=False, fit=False):
    t = {"value": value, "size": size, "color": color, "align": align, "bold": bold}
    if fit:
        t["fit"] = True  # one line inside the box, whatever its length (player names)
    return t


def obj(name, pos=(0, 0), size=(100, 100), **extra):
    o = {"name": name, "pos": list(pos), "size": list(size)}
    o.update(extra)
    return o


def label(name, value, pos, box, **style):
    return obj(name, pos, box, text=text(value, **style))


def image(sprite=None, color=None, raycast=True, rounded=False):
    img = {}
    if sprite:
        img["sprite"] = sprite
    if color:
        img["color"] = color
    if not raycast:
        img["raycast"] = False
    if rounded:
        img["rounded"] = True
    return img


def button_obj(name, title, pos, size=(240, 84), sprite="UI/button_green", calls=None, text_size=28):
    b = obj(name, pos, size, image=image(sprite), button={"interactable": True, "onClick": calls or []})
    b["children"] = [label("Text", title, (0, -2), size, size=text_size, bold=True)]
    return b


def board_xy(col, row):
    """Centre of a grid square relative to the canvas centre."""
    return ((col - 7) * CELL + BOARD_POS[0], (row - 7) * CELL + BOARD_POS[1])


def grid_point(x, y):
    """A point in grid units (0..15 from the board's top left) relative to the canvas centre."""
    return ((x - 7.5) * CELL + BOARD_POS[0], (y - 7.5) * CELL + BOARD_POS[1])


def rel(p, origin):
    return (round(p[0] - origin[0], 1), round(p[1] - origin[1], 1))


# ---------------------------------------------------------------- board
def board():
    safe = set(geo.star_squares()) | {geo.start_square(p) for p in geo.PLACES}
    cells = []
    for n, (c, r) in sorted(geo.cells().items()):
        x, y = (c - 7) * CELL, (r - 7) * CELL
        fields = {} if (c, r) in safe or n > 52 else {"isSafe": False}
        cells.append(dict(obj(str(n), (x, y), (CELL, CELL)), **controllers(ctl("CellScript", fields=fields))))
    yards = []
    for place in geo.PLACES:
        gx, gy = geo.YARD[place]
        colour = geo.PLACE_COLOUR[place]
        yards.append(dict(obj(f"{place.capitalize()}Yard", ((gx + 3 - 7.5) * CELL, (gy + 3 - 7.5) * CELL),
                              (6 * CELL, 6 * CELL)), tag=geo.TAG[place],
                          **controllers(ctl(f"{colour}PanelScript"))))
    return dict(obj("Board", BOARD_POS, (15 * CELL, 15 * CELL)),
                comment="cells 1-52 the track (clockwise), 53-76 home columns; yards carry the seats' board tags",
                children=[obj("BoardImage", (0, 0), (15 * CELL, 15 * CELL), image=image("Ludo/board_red", raycast=False))]
                + yards + cells,
                **controllers(ctl("Board", fields={"seats": {"CurrentPlayer": 0, "Opponent2": 1, "Opponent0": 2,
                                                             "Opponent1": 3}})))


# ---------------------------------------------------------------- seats
def goti(n, colour, pos):
    g = obj(f"Goti{n}", pos, (50, 50), tag="Goti", image=image(f"Ludo/goti_{colour}"),
            button={"interactable": True, "onClick": [{"object": f"Goti{n}", "call": "TapGotiAction"}]})
    g["children"] = [
        obj("animator", (0, -4), (66, 66), active=False, image=image("Ludo/goti_ring", raycast=False), highlight={}),
        obj("Indicator", (0, -40), (24, 24), active=False, image=image("Ludo/indicator", raycast=False)),
    ]
    g.update(controllers(ctl("GotiScript")))
    return g


def seat(name, place, pos, local):
    tag = geo.TAG[place]
    colour = geo.PLACE_COLOUR[place]
    left = pos[0] < 0
    m = 1 if left else -1                   # mirrored on the right: the dice sits inwards
    top = pos[1] < 0
    toward_board = 1 if top else -1         # bubbles open over the board
    # The text column runs from the timer ring to the dice frame: wide enough for a 12-letter
    # name and for the fee lines of a 10000 table (prize 36000), each on one line.
    avatar_x, text_x, dice_x = -118 * m, 3 * m, 124 * m
    children = [
        obj("SeatFrame", (0, 0), SEAT_SIZE, image=image("Ludo/seat", raycast=False)),
        obj("TimerBg", (avatar_x, -4), (106, 106), active=False, image=image("Ludo/timer", raycast=False),
            children=[label("TimerText", "", (0, 40), (56, 28), size=20, color="#000000", bold=True)]),
        obj("Image", (avatar_x, -6), (72, 72), image=image("images/user-default", raycast=False)),
        obj("AvatarFrame", (avatar_x, -6), (78, 78), image=image("Ludo/avatar_frame", raycast=False)),
        obj("ColourMark", (avatar_x + 31 * m, 27), (28, 28), image=image(f"Ludo/goti_{colour}", raycast=False)),
        label("userName", "", (text_x, -36), (154, 32), size=18, bold=True, align="left" if left else "right",
              fit=True),
        label("investAmount", "", (text_x, 18), (154, 24), size=13, color="#C5CAE9", align="left" if left else "right",
              fit=True),
        label("earnAmount", "", (text_x, 40), (154, 24), size=13, color="#FFE082", align="left" if left else "right",
              fit=True),
    ]
    for i in range(3):
        children.append(obj(f"TurnMiss{i + 1}", (text_x + m * (-60 + 22 * i), -6), (16, 16),
                            image=image("UI/dot", color="#00FF00", raycast=False)))
    dice = obj("PlayerDice", (0, 0), (64, 64), image=image("Dices/dice_1", raycast=False))
    if local:
        holder_children = [dict(obj("LudoDice", (0, -14), (84, 84), image=image("Ludo/dice_holder")),
                                button={"interactable": False, "onClick": []}, children=[dice])]
    else:
        holder_children = [dict(obj("DiceFrame", (0, -14), (84, 84), image=image("Ludo/dice_holder", raycast=False)),
                                children=[dice])]
    # The small dice of the usable values sit under the dice, a little towards the seat's
    # middle so the outer one stays inside the seat's frame.
    for i in range(3):
        holder_children.append(obj(f"DiceSample{i + 1}", (-30 + 30 * i - 8 * m, 46), (28, 28), active=False,
                                   image=image("Dices/dice_1", raycast=False),
                                   **controllers(ctl("DiceSample"))))
    children.append(obj("DiceHolder", (dice_x, 0), (120, 130), children=holder_children))
    children.append(obj("showArrow", (dice_x, -98 if not top else 98), (44, 44), active=False,
                        rotation=90 if not top else -90, image=image("Board/arrow", color="#FFC83D", raycast=False)))
    children.append(obj("ChatBox", (0, 128 * toward_board), (260, 110), active=False,
                        image=image("UI/chat_bubble", raycast=False),
                        children=[label("ChatMsg", "", (0, -8), (228, 80), size=20, color="#1E2433")]))
    children.append(obj("Emoji", (avatar_x, 112 * toward_board), (76, 76), active=False,
                        image=image("Emoji/E_1", raycast=False)))
    # Gotis stand on their base spots, which are on the board: positions relative to the seat.
    for n, spot in enumerate(geo.base_spots(place), start=1):
        children.append(goti(n, colour, rel(grid_point(*spot), pos)))
    if local:
        children += [
            button_obj("ChatBtn", "", (-110, 145), (84, 72), "UI/button_blue"),
            button_obj("EmojiBtn", "", (-10, 145), (84, 72), "UI/button_orange"),
        ]
        children[-2]["children"].append(obj("Icon", (0, -2), (44, 44), image=image("Icons/chat", raycast=False)))
        children[-1]["children"].append(obj("Icon", (0, -2), (44, 44), image=image("Icons/emoji", raycast=False)))
    kind = "PlayerScript" if local else "OpponentPlayer"
    refs = {"LudoDice": "LudoDice", "DiceBtn": "LudoDice"} if local else {}
    s = obj(name, pos, SEAT_SIZE, children=children,
            comment=f"seat on the {place} of the board, board tag {tag}, gotis Goti1-Goti4")
    if local:
        s["tag"] = "current"
    else:
        s["active"] = False
    s.update(controllers(ctl(kind, refs=refs, fields={"PlayerIndex": tag})))
    return s


# ---------------------------------------------------------------- panels
def shade(name, children, active=False, tapable=True):
    return obj(name, (0, 0), (720, 1280), active=active, image=image("UI/shadow", raycast=tapable),
               children=children)


def dialog(name, title, lines, buttons, size=(600, 420), active=False, extra=None, controller=None):
    h = size[1]
    kids = [label("Title", title, (0, -h / 2 + 56), (size[0] - 60, 50), size=32, bold=True, color="#FFC83D")]
    for i, line in enumerate(lines):
        kids.append(label(f"Line{i + 1}", line, (0, -h / 2 + 130 + 46 * i), (size[0] - 60, 44), size=24))
    kids += extra or []
    kids += buttons
    d = shade(name, [obj("panel", (0, 0), size, image=image("UI/panel_dark"), children=kids)], active)
    if controller:
        d.update(controllers(controller))
    return d


def number_panel():
    buttons = [dict(obj(f"NumberButton{i + 1}", (-60 + 60 * i, 0), (56, 56), active=False,
                        image=image("Ludo/number_button"), button={"interactable": True, "onClick": []}),
                    children=[label("Text", str(i + 1), (0, -1), (56, 56), size=30, color="#3E2723", bold=True)])
               for i in range(3)]
    return dict(obj("NumberPanel", (0, 0), (1, 1),
                    comment="moved onto the goti it opens for; its strip Panel sits above the goti"),
                children=[
                    obj("Panel", (0, -74), (196, 72), active=False, image=image("Ludo/number_strip"),
                        children=buttons),
                    obj("arrow", (0, -34), (30, 30), active=False, rotation=90,
                        image=image("Board/arrow", color="#FFC83D", raycast=False)),
                ], **controllers(ctl("NumberPanel")))


def booster_panel():
    buttons = [dict(obj(str(v), (-200 + 80 * (v - 1), 20), (70, 70), image=image(f"Dices/dice_{v}"),
                        button={"interactable": True, "onClick": []})) for v in range(1, 7)]
    return obj("BoosterPanel", (0, -20), (540, 170), active=False, image=image("UI/panel_dark"),
               comment="the match link wires the value buttons, named by their value",
               children=[label("Title", "Pick your dice value", (0, -52), (500, 40), size=26, bold=True,
                               color="#FFC83D")] + buttons)


def winner_panel():
    inner = [
        label("Title", "Match over", (0, -250), (540, 50), size=34, bold=True, color="#FFC83D"),
        dict(obj("Rays", (0, -165), (230, 230), image=image("Ludo/rays", raycast=False)),
             **controllers(ctl("Rotation"))),
        obj("Trophy", (0, -165), (110, 110), image=image("Icons/trophy", raycast=False)),
        label("WinText", "Congratulations! You won", (0, -90), (540, 40), size=28, bold=True),
        label("WinnerName", "", (0, -40), (540, 40), size=30, bold=True, color="#FFE082", fit=True),
        label("WinAmount", "", (0, 4), (540, 36), size=24),
        # Room for the three other players of a four-player table above the dice check.
        dict(obj("Container", (0, 112), (520, 176)), list={"spacing": 8, "padding": 8}),
    ] + dice_check("DiceCheck", 236) + [
        button_obj("LobbyButton", "Lobby", (0, 318), (260, 84), "UI/button_green",
                   calls=calls(("WinnerPanel", "LobbyAction"))),
    ]
    panel = shade("WinnerPanel", [obj("panel", (0, 0), (600, 740), image=image("UI/panel_dark"), children=inner)])
    panel.update(controllers(ctl("winnerPanelScript", refs={"WinnerCoin": "WinAmount"})))
    return panel


def dice_check(name, y, width=560):
    """The dice check's verdict on a result panel: a picture (verified or warning) and a line."""
    return [obj(f"{name}Icon", (-width / 2 + 30, y), (48, 48), active=False,
                image=image("Ludo/dice_verified", raycast=False)),
            label(name, "", (30, y), (width - 70, 64), size=17, align="left")]


def emoji_panel():
    # Buttons are named after their emoji and tagged "Emoji"; the picker wires them.
    faces = [dict(obj(f"E_{i}", (-195 + 78 * ((i - 1) % 6), -40 + 84 * ((i - 1) // 6)), (68, 68),
                      tag="Emoji", image=image(f"Emoji/E_{i}"), button={"interactable": True, "onClick": []}))
             for i in range(1, 13)]
    return dict(obj("EmojiPanel", (0, 380), (520, 240), active=False, image=image("UI/panel_dark"),
                    children=[label("Title", "Send an emoji", (0, -92), (480, 36), size=24, bold=True)] + faces),
                **controllers(ctl("EmojiScript")))


def chat_panel():
    return dict(obj("ChatPanel", (0, 380), (600, 220), active=False, image=image("UI/panel_dark"), children=[
        label("Title", "Chat", (0, -74), (540, 36), size=24, bold=True),
        dict(obj("ChatInput", (-60, 0), (420, 76), image=image("UI/input")),
             input={"placeholder": "Say something", "kind": "default", "limit": 60, "text": ""}),
        button_obj("SendButton", "Send", (210, 0), (130, 76), "UI/button_green", text_size=24),
    ]), **controllers(ctl("ChatPanel", refs={"SendBtn": "SendButton", "Entermsg": "ChatInput", "MyBtn": "ChatInput"},
                          fields={"CurrentPos": [0, 380]})))


def top_bar():
    return obj("TopBar", (0, -605), (720, 70), image=image("UI/topbar", raycast=False), children=[
        button_obj("MenuButton", "", (-318, 0), (64, 56), "UI/button_red",
                   calls=calls(("Canvas", "pressBackButton"))),
        label("GameID", "", (40, 0), (400, 40), size=22, color="#C5CAE9"),
        obj("CoinIcon", (250, 0), (36, 36), image=image("Icons/coin", raycast=False)),
        label("Coin", "", (310, 0), (80, 40), size=24, bold=True, align="left", fit=True),
    ])


def scene():
    seats = [seat(n, p, pos, n == "CurrentPlayer") for n, p, pos in SEATS]
    top = top_bar()
    top["children"][0]["children"].append(obj("Icon", (0, 0), (36, 36), image=image("Icons/back", raycast=False)))
    children = [
        obj("Background", (0, 0), (720, 1280), image=image("UI/background", raycast=False)),
        top,
        label("MessageText", "", (0, -546), (680, 30), size=20, color="#FFE082"),
        board(),
    ] + seats + [
        button_obj("BoosterBtn", "Booster", (170, 560), (200, 72), "UI/button_purple", text_size=24),
        number_panel(),
        booster_panel(),
        dict(obj("ConnectionAbort", (0, -300), (620, 70), active=False, image=image("UI/panel_dark")),
             children=[label("Text", "Connection lost. Reconnecting...", (0, 0), (580, 50), size=24)]),
        dict(obj("OpponentConnectionAbort", (0, -300), (620, 70), active=False, image=image("UI/panel_dark")),
             children=[label("Text", "Opponent disconnected. Waiting...", (0, 0), (580, 50), size=24)]),
        dict(obj("GotiWinAnimation", (0, -20), (400, 400), active=False), particles={}),
        dict(obj("WinnerAnimation", (0, -200), (600, 600), active=False), particles={}),
        obj("CoinImage", (0, 0), (40, 40), active=False, image=image("Icons/coin", raycast=False)),
        dialog("CreatePrivateTatble", "Private table", ["Share this code with your friend"],
               [button_obj("ShareButton", "Share", (-130, 130), (220, 80),
                           calls=calls(("CreatePrivateTatble", "ShareCode"))),
                button_obj("CloseButton", "Leave", (130, 130), (220, 80), "UI/button_red",
                           calls=calls(("CreatePrivateTatble", "ClosePanel")))],
               extra=[label("TableCode", "", (0, 40), (520, 70), size=48, bold=True, color="#FFE082")],
               controller=ctl("PrivateTable")),
        # Table codes are room ids: letters and digits. The panel wires its two buttons itself.
        dialog("JoinGamePanel", "Join a friend's table", ["Enter the table code"],
               [button_obj("CloseBtn", "Leave", (-130, 130), (220, 80), "UI/button_red"),
                button_obj("JoinButton", "Join", (130, 130), (220, 80))],
               extra=[dict(obj("TableCodeInput", (0, 50), (440, 80), image=image("UI/input")),
                           input={"placeholder": "Table code", "kind": "default", "limit": 16, "text": ""})],
               controller=ctl("ChallengeFrnd", refs={"EnterCodeTextField": "TableCodeInput",
                                                     "ShowCodeText": "Line1", "JoinBtn": "JoinButton"})),
        dialog("QuitGamePanel", "Leave the match?", ["Your entry fee will not be returned."],
               [button_obj("QuitYes", "Leave", (-130, 120), (220, 80), "UI/button_red",
                           calls=calls(("QuitGamePanel", "YesAction"))),
                button_obj("QuitNo", "Stay", (130, 120), (220, 80), calls=calls(("QuitGamePanel", "NoAction")))],
               controller=ctl("QuitGameScript", refs={"msgText": "Line1"})),
        winner_panel(),
        dialog("drawGame", "Draw", ["The match ended in a draw.", "Entry fees are returned."],
               [button_obj("DrawLobbyButton", "Lobby", (0, 150), (220, 80), calls=calls(("Canvas", "LobbyAction")))],
               size=(600, 460), extra=dice_check("DrawDiceCheck", 60)),
        dialog("stoppedGame", "Match stopped", ["The server stopped this match.", "Entry fees are returned."],
               [button_obj("StopLobbyButton", "Lobby", (0, 150), (220, 80), calls=calls(("Canvas", "LobbyAction")))],
               size=(600, 460), extra=dice_check("StopDiceCheck", 60)),
        dialog("CoinValidationPanel", "Not enough coins",
               ["Your balance does not cover", "this table's entry fee."],
               [button_obj("CoinLobbyButton", "Lobby", (0, 130), (240, 80), "UI/button_gold",
                           calls=calls(("CoinValidationPanel", "YesAction")))],
               controller=ctl("CoinValdationScript")),
        dialog("ErrorMsgPanel", "Something went wrong", [""],
               [button_obj("ErrorOkButton", "OK", (0, 130), (220, 80))],
               controller=ctl("ErrorMessagePanel", refs={"MsgText": "Line1", "CloseBtn": "ErrorOkButton"})),
        dialog("SessionExpire", "Connection lost", ["You were away too long.", "The match went on without you."],
               [button_obj("SessionLobbyButton", "Lobby", (0, 130), (220, 80),
                           calls=calls(("Canvas", "LobbyAction")))]),
        dict(shade("ClosePanel", []), button={"interactable": True, "onClick": []}),
        chat_panel(),
        emoji_panel(),
        {"template": "_startup/LoadingPanel", "name": "loadingPanel"},
        dict(obj("SoundPlayer", (0, 0), (1, 1), comment="plays the match sounds of the hub's events"),
             **controllers(ctl("SoundScript"))),
    ]
    canvas = obj("Canvas", (0, 0), (720, 1280), children=children,
                 **controllers(ctl("GameScene", fields={"cell": "_ludo/LooserCell",
                                                        "OpponentArray": ["Opponent0", "Opponent1", "Opponent2"]}),
                               ctl("roomlink"), ctl("Listener"),
                               ctl("DiceCheckLabel", fields={"labels": ["DiceCheck", "DrawDiceCheck", "StopDiceCheck"],
                                                             "icons": ["DiceCheckIcon", "DrawDiceCheckIcon", "StopDiceCheckIcon"]})))
    return {"canvas": {"width": 720, "height": 1280, "color": "#12203A"},
            "objects": [{"template": "_session/GameManager"}, {"template": "_session/APIManager"}, canvas]}


def templates():
    row = dict(obj("LooserCell", (0, 0), (500, 48), image=image("UI/panel", color="#2B3A67")),
               children=[label("Name", "", (0, 0), (460, 40), size=24, bold=True, fit=True)],
               **controllers(ctl("LooserCell", refs={"playerName": "Name"})))
    return {"_ludo/LooserCell": {"object": row},
            "_ludo/CoinImage": {"object": obj("CoinImage", (0, 0), (40, 40), image=image("Icons/coin", raycast=False))}}


def write(rel_path, doc):
    path = os.path.join(ROOT, rel_path + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)
        f.write("\n")


def main():
    write("GameScene", scene())
    for name, doc in templates().items():
        write(name, doc)
    print("wrote GameScene and", len(templates()), "templates under", os.path.normpath(ROOT))


if __name__ == "__main__":
    main()
