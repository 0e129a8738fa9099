#!/usr/bin/env python3
"""Writes assets/scenes/SnakeGame.json (the Snakes & Ladders match screen) and its templates
under assets/scenes/_snakes/ from the board in sprites_snakes.py.

The scene is generated: edit this script, not the JSON, then run
    python3 scripts/make-snakes-scene.py
The object map is described in docs/snakes-screen.md.
"""
import importlib.util
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sprites_snakes as geo  # noqa: E402

# The building blocks of the Ludo screen's generator (objects, labels, buttons, dialogs, the
# chat and emoji pickers) are the same on this screen.
_spec = importlib.util.spec_from_file_location("ludo_scene", os.path.join(HERE, "make-ludo-scene.py"))
kit = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(kit)
obj, label, image, button_obj, shade, dialog, ctl = (kit.obj, kit.label, kit.image, kit.button_obj,
                                                     kit.shade, kit.dialog, kit.ctl)

ROOT = os.path.join(HERE, "..", "assets", "scenes")

# Controller types registered in the client; a type listed here gets its entry in the scene
# (the scene check rejects unknown controllers).
REGISTERED = {"SnakeBoard", "GameSce", "PlayerScri", "OpponentPlay", "GotiScri", "NumPanel",
              "WinnerSnakePanel", "QuitSnakeGame", "GameControl", "SnakeGameController",
              "SnakeGameScene", "roomlin", "Listen", "DiceSample", "Rotation", "LoadingPanel",
              "CoinValdationScript", "PrivateTableSnake", "ChallengeFrndSnake", "ChatPanel", "EmojiScript",
              "SoundScript", "ErrorMessagePanel", "LooserCell", "DiceCheckLabel"}
kit.REGISTERED = REGISTERED  # the dialogs and pickers borrowed from the kit check this set

BOARD_SIZE = 680
CELL = BOARD_SIZE / 10
BOARD_POS = (0, -40)          # the board's centre, relative to the canvas centre
SEAT_SIZE = (420, 130)
LOCAL_SEAT = (130, 420)       # below the board, on the right
OPPONENT_SEAT = (130, -485)   # above the board, on the right
START_PAD = (-230, 380)       # beside cell 1 (bottom left): the gotis before they enter
FINISH_PAD = (-230, -445)     # beside cell 100 (top left): the gotis that reached 100
GOTI = (50, 50)


def controllers(*entries):
    out = [e for e in entries if e["type"] in REGISTERED]
    return {"controllers": out} if out else {}


def calls(*pairs):
    owner = {"Canvas": "GameSce", "QuitGamePanel": "QuitSnakeGame",
             "CoinValidationPanel": "CoinValdationScript", "CreatePrivateTatble": "PrivateTableSnake",
             "WinnerPanel": "WinnerSnakePanel", "drawGame": "GameSce"}
    return [{"object": o, "call": c} for o, c in pairs if owner.get(o, o) in REGISTERED]


def cell_pos(n):
    """A cell's centre relative to the board's centre."""
    x, y = geo.cell_centre(n, CELL)
    return (round(x - BOARD_SIZE / 2, 1), round(y - BOARD_SIZE / 2, 1))


def canvas_of_cell(n):
    x, y = cell_pos(n)
    return (x + BOARD_POS[0], y + BOARD_POS[1])


def spot_pos(pad, local, n):
    """Start or finish spot n (1-4) of a side: the local gotis on the pad's top row, the
    opponent's on its bottom row."""
    return (pad[0] - 84 + 56 * (n - 1), pad[1] + (-22 if local else 22))


def rel(p, origin):
    return (round(p[0] - origin[0], 1), round(p[1] - origin[1], 1))


# ---------------------------------------------------------------- board and spots
def board():
    cells = [obj(str(n), cell_pos(n), (CELL, CELL)) for n in range(1, 101)]
    table = {"ladders": {str(a): b for a, b in sorted(geo.LADDERS.items())},
             "snakes": {str(a): b for a, b in sorted(geo.SNAKES.items())}}
    return dict(obj("SnakeBoard", BOARD_POS, (BOARD_SIZE, BOARD_SIZE)),
                comment="cells 1-100 (1 bottom left, rows turn at each end); ladders and snakes as drawn",
                children=[obj("BoardImage", (0, 0), (BOARD_SIZE, BOARD_SIZE),
                              image=image("Board/snakes", raycast=False))] + cells,
                **controllers(ctl("SnakeBoard", fields=table)))


def pad(name, pos, title):
    kids = [label("Title", title, (0, -64), (200, 30), size=20, bold=True, color="#FFE082")]
    for local, prefix in ((True, "Index" if name == "StartPad" else "Indexx"),
                          (False, "Indexs" if name == "StartPad" else "Indexxs")):
        for n in range(1, 5):
            kids.append(obj(f"{prefix}{n}", rel(spot_pos(pos, local, n), pos), (44, 44),
                            image=image("UI/dot", color="#FFFFFF33", raycast=False)))
    return obj(name, pos, (260, 96), image=image("UI/panel_dark", raycast=False), children=kids)


# ---------------------------------------------------------------- seats
def goti(local, seat_pos):
    sprite = "images/t2" if local else "images/t3"
    g = obj("Goti1", rel(spot_pos(START_PAD, local, 1), seat_pos), GOTI, tag="Goti", image=image(sprite),
            button={"interactable": True, "onClick": [{"object": "Goti1", "call": "TapGotiAction"}]})
    g["children"] = [
        obj("animator", (0, 0), (70, 70), active=False, image=image("Ludo/goti_ring", raycast=False), highlight={}),
        obj("Indicator", (0, -40), (24, 24), active=False, image=image("Ludo/indicator", raycast=False)),
    ]
    g.update(controllers(ctl("GotiScri")))
    return g


def seat(name, pos, local):
    tag = "Player1" if local else "Player2"
    top = pos[1] < 0
    toward_board = 1 if top else -1
    avatar_x, text_x, dice_x = -150, -40, 150
    children = [
        obj("SeatFrame", (0, 0), SEAT_SIZE, image=image("Ludo/seat", raycast=False)),
        obj("ColourBand", (0, 60), (380, 8), tag=tag, image=image("UI/panel", raycast=False)),
        obj("Highlight", (avatar_x, -6), (112, 112), active=False, image=image("Ludo/goti_ring", raycast=False)),
        obj("TimerBg", (avatar_x, -4), (118, 118), active=False, image=image("Ludo/timer", raycast=False),
            children=[label("TimerText", "", (0, 44), (60, 30), size=22, color="#000000", bold=True)]),
        obj("Image", (avatar_x, -6), (80, 80), image=image("images/user-default", raycast=False)),
        obj("AvatarFrame", (avatar_x, -6), (86, 86), image=image("Ludo/avatar_frame", raycast=False)),
        label("userName", "", (text_x + 40, -38), (200, 32), size=20, bold=True, align="left", fit=True),
        label("joiningAmount", "", (text_x + 40, 16), (200, 24), size=16, color="#C5CAE9", align="left",
              fit=True),
        label("winningAmount", "", (text_x + 40, 38), (200, 24), size=16, color="#FFE082", align="left",
              fit=True),
    ]
    for i in range(3):
        children.append(obj(f"TurnMiss{i + 1}", (text_x - 50 + 22 * i + 40, -8), (16, 16),
                            image=image("UI/dot", color="#00FF00", raycast=False)))
    dice = obj("PlayerDice", (0, 0), (64, 64), image=image("Dices/dice_1", raycast=False))
    if local:
        holder = [dict(obj("LudoDice", (0, -14), (84, 84), image=image("Ludo/dice_holder")),
                       button={"interactable": False, "onClick": []}, children=[dice])]
    else:
        holder = [dict(obj("DiceFrame", (0, -14), (84, 84), image=image("Ludo/dice_holder", raycast=False)),
                       children=[dice])]
    for i in range(3):
        holder.append(obj(f"DiceSample{i + 1}", (-34 + 34 * i, 46), (28, 28), active=False,
                          image=image("Dices/dice_1", raycast=False), **controllers(ctl("DiceSample"))))
    children.append(obj("DiceHolder", (dice_x, 0), (120, 130), children=holder))
    children.append(obj("showArrow", (dice_x, 98 if top else -98), (44, 44), active=False,
                        rotation=-90 if top else 90, image=image("Board/arrow", color="#FFC83D", raycast=False)))
    children.append(obj("ChatBox", (-60, 128 * toward_board), (260, 110), active=False,
                        image=image("UI/chat_bubble", raycast=False),
                        children=[label("ChatMsg", "", (0, -8), (228, 80), size=20, color="#1E2433")]))
    children.append(obj("Emoji", (avatar_x, 112 * toward_board), (76, 76), active=False,
                        image=image("Emoji/E_1", raycast=False)))
    children.append(goti(local, pos))
    if local:
        children += [button_obj("ChatBtn", "", (-150, 120), (84, 64), "UI/button_blue"),
                     button_obj("EmojiBtn", "", (-50, 120), (84, 64), "UI/button_orange")]
        children[-2]["children"].append(obj("Icon", (0, -2), (40, 40), image=image("Icons/chat", raycast=False)))
        children[-1]["children"].append(obj("Icon", (0, -2), (40, 40), image=image("Icons/emoji", raycast=False)))
    kind = "PlayerScri" if local else "OpponentPlay"
    refs = {"LudoDice": "LudoDice", "DiceBtn": "LudoDice", "userPanel": "SeatFrame"} if local else {}
    if local:
        refs.update({"boosterbtn": "BoosterBtn", "GameIdPanel": "GameIdPanel"})
    s = obj(name, pos, SEAT_SIZE, children=children,
            comment=f"the {'local' if local else 'opponent'} seat, tag {tag}; its goti Goti1 waits on the start pad")
    if local:
        s["tag"] = "current"
    else:
        s["active"] = False
    s.update(controllers(ctl(kind, refs=refs, fields={"PlayerIndex": tag})))
    return s


# ---------------------------------------------------------------- panels
def number_panel():
    """The Ludo screen's number panel with this board's controller."""
    panel = kit.number_panel()
    panel.update(controllers(ctl("NumPanel")))
    return panel


def winner_panel():
    inner = [
        label("Title", "Match over", (0, -230), (540, 50), size=34, bold=True, color="#FFC83D"),
        dict(obj("Rays", (0, -135), (230, 230), image=image("Ludo/rays", raycast=False)),
             **controllers(ctl("Rotation"))),
        obj("WinnerImage", (0, -135), (110, 110), image=image("Icons/trophy", raycast=False)),
        label("WinText", "Congratulations! You won", (0, -50), (540, 40), size=28, bold=True),
        label("WinnerName", "", (0, 0), (540, 40), size=30, bold=True, color="#FFE082", fit=True),
        label("WinAmount", "", (0, 44), (540, 36), size=24),
    ] + kit.dice_check("DiceCheck", 130) + [
        button_obj("LobbyButton", "Lobby", (0, 230), (260, 84), "UI/button_green",
                   calls=calls(("WinnerPanel", "LobbyAction"))),
    ]
    panel = kit.shade("WinnerPanel", [obj("panel", (0, 0), (600, 600), image=image("UI/panel_dark"), children=inner)])
    panel.update(controllers(ctl("WinnerSnakePanel", refs={"WinnerCoin": "WinAmount"})))
    return panel


def top_bar():
    back = button_obj("MenuButton", "", (-318, 0), (64, 56), "UI/button_red", calls=calls(("Canvas", "pressBackButton")))
    back["children"].append(obj("Icon", (0, 0), (36, 36), image=image("Icons/back", raycast=False)))
    return obj("TopBar", (0, -605), (720, 70), image=image("UI/topbar", raycast=False), children=[
        back,
        # the wallet beside the back button, the table's price at the right as on the Ludo screen
        obj("WalletIcon", (-250, 0), (32, 32), image=image("Icons/wallet", raycast=False)),
        label("userCoins", "", (-170, 0), (120, 40), size=24, bold=True, align="left"),
        obj("GameIdPanel", (60, 0), (300, 50), children=[label("GameID", "", (0, 0), (300, 40), size=22,
                                                             color="#C5CAE9")]),
        obj("CoinIcon", (250, 0), (36, 36), image=image("Icons/coin", raycast=False)),
        label("Coin", "", (310, 0), (80, 40), size=24, bold=True, align="left", fit=True),
    ])


def scene():
    children = [
        obj("Background", (0, 0), (720, 1280), image=image("UI/background", raycast=False)),
        top_bar(),
        label("MessageText", "", (0, -548), (680, 30), size=20, color="#FFE082"),
        board(),
        pad("StartPad", START_PAD, "Start"),
        pad("FinishPad", FINISH_PAD, "Finish"),
        seat("Opponent0", OPPONENT_SEAT, False),
        seat("CurrentPlayer", LOCAL_SEAT, True),
        button_obj("BoosterBtn", "Booster", (-230, 500), (200, 72), "UI/button_purple", text_size=24,
                   calls=calls(("Canvas", "Booster"))),
        number_panel(),
        kit.booster_panel(),
        dict(obj("ConnectionAbort", (0, -300), (620, 70), active=False, image=image("UI/panel_dark")),
             children=[label("Text", "Connection lost. Reconnecting...", (0, 0), (580, 50), size=24)]),
        dict(obj("OpponentConnectionAbort", (0, -300), (620, 70), active=False, image=image("UI/panel_dark")),
             children=[label("Text", "Opponent disconnected. Waiting...", (0, 0), (580, 50), size=24)]),
        dict(obj("GotiWinAnimation", (0, -40), (400, 400), active=False), particles={}),
        dict(obj("WinnerAnimation", (0, -200), (600, 600), active=False), particles={}),
        obj("CoinImage", (0, 0), (40, 40), active=False, image=image("Icons/coin", raycast=False)),
        dict(obj("TimerPanel", (0, -300), (520, 80), active=False, image=image("UI/panel_dark"),
                 children=[label("showTimer", "", (0, 0), (480, 50), size=26)]),
             **controllers(ctl("GameControl", refs={"showTimer": "showTimer", "TimerPanel": "TimerPanel"}))),
        dialog("CreatePrivateTatble", "Private table", ["Share this code with your friend"],
               [button_obj("ShareButton", "Share", (-130, 130), (220, 80),
                           calls=calls(("CreatePrivateTatble", "ShareCode"))),
                button_obj("CloseButton", "Leave", (130, 130), (220, 80), "UI/button_red",
                           calls=calls(("CreatePrivateTatble", "ClosePanel")))],
               extra=[label("TableCode", "", (0, 40), (520, 70), size=48, bold=True, color="#FFE082")],
               controller=ctl("PrivateTableSnake")),
        dialog("JoinGamePanel", "Join a friend's table", ["Enter the table code"],
               [button_obj("CloseBtn", "Leave", (-130, 130), (220, 80), "UI/button_red"),
                button_obj("JoinButton", "Join", (130, 130), (220, 80))],
               extra=[dict(obj("TableCodeInput", (0, 50), (440, 80), image=image("UI/input")),
                           input={"placeholder": "Table code", "kind": "default", "limit": 16, "text": ""})],
               controller=ctl("ChallengeFrndSnake", refs={"EnterCodeTextField": "TableCodeInput",
                                                          "ShowCodeText": "Line1",
                                                          "JoinBtn": "JoinButton"})),
        dialog("QuitGamePanel", "Leave the match?", ["Your entry fee will not be returned."],
               [button_obj("QuitYes", "Leave", (-130, 120), (220, 80), "UI/button_red",
                           calls=calls(("QuitGamePanel", "YesAction"))),
                button_obj("QuitNo", "Stay", (130, 120), (220, 80), calls=calls(("QuitGamePanel", "NoAction")))],
               controller=ctl("QuitSnakeGame", refs={"msgText": "Line1"})),
        winner_panel(),
        dialog("drawGame", "Draw", ["The match ended in a draw.", "Entry fees are returned."],
               [button_obj("DrawLobbyButton", "Lobby", (0, 150), (220, 80), calls=calls(("Canvas", "LobbyAction")))],
               size=(600, 460), extra=kit.dice_check("DrawDiceCheck", 60)),
        dialog("stoppedGame", "Match stopped", ["The server stopped this match.", "Entry fees are returned."],
               [button_obj("StopLobbyButton", "Lobby", (0, 150), (220, 80), calls=calls(("Canvas", "LobbyAction")))],
               size=(600, 460), extra=kit.dice_check("StopDiceCheck", 60)),
        dialog("CoinValidationPanel", "Not enough coins", ["Your balance does not cover", "this table's entry fee."],
               [button_obj("CoinLobbyButton", "Lobby", (0, 130), (240, 80), "UI/button_gold",
                           calls=calls(("CoinValidationPanel", "YesAction")))],
               controller=ctl("CoinValdationScript")),
        dialog("ErrorMsgPanel", "Something went wrong", [""], [button_obj("ErrorOkButton", "OK", (0, 130), (220, 80))],
               controller=ctl("ErrorMessagePanel", refs={"MsgText": "Line1", "CloseBtn": "ErrorOkButton"})),
        dict(kit.shade("ClosePanel", []), button={"interactable": True, "onClick": []}),
        kit.chat_panel(),
        kit.emoji_panel(),
        {"template": "_startup/LoadingPanel", "name": "loadingPanel"},
        dict(obj("SoundPlayer", (0, 0), (1, 1), comment="plays the match sounds of the hub's events"),
             **controllers(ctl("SoundScript"))),
    ]
    canvas = obj("Canvas", (0, 0), (720, 1280), children=children,
                 **controllers(ctl("GameSce", fields={"OpponentArray": ["Opponent0"]}),
                               ctl("roomlin", refs={"currentPlayer": "CurrentPlayer"}), ctl("Listen"),
                               ctl("SnakeGameController"), ctl("SnakeGameScene"),
                               ctl("DiceCheckLabel", fields={"labels": ["DiceCheck", "DrawDiceCheck", "StopDiceCheck"],
                                                             "icons": ["DiceCheckIcon", "DrawDiceCheckIcon", "StopDiceCheckIcon"]})))
    return {"canvas": {"width": 720, "height": 1280, "color": "#12203A"},
            "objects": [{"template": "_session/GameManager"}, {"template": "_session/APIManager"}, canvas]}


def write(rel_path, doc):
    path = os.path.join(ROOT, rel_path + ".json")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(doc, f, indent=1, ensure_ascii=False)
        f.write("\n")


def main():
    write("SnakeGame", scene())
    print("wrote SnakeGame under", os.path.normpath(ROOT))


if __name__ == "__main__":
    main()
