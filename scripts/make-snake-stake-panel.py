#!/usr/bin/env python3
"""Derives the Snakes & Ladders stake panel (assets/scenes/_lobby/SnakeStakePanel.json) from
the Ludo one (_lobby/StakePanel.json): the same layout, its own controller, and names of its
own for the objects taps and bindings find by name, since both panels live in "LobiScene".
The stake images keep their names ("50" ... "2000"): the panel reads the stake from them.

Edit the Ludo panel, then run
    python3 scripts/make-snake-stake-panel.py
"""
import copy
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
LOBBY = os.path.join(HERE, "..", "assets", "scenes", "_lobby")

RENAME = {
    "CreatePrivateTablePanel": "SnakeStakePanel", "CloseStake": "SnakeCloseStake",
    "Title": "SnakeStakeTitle", "TableImage": "SnakeTableImage", "midTitle": "SnakeMidTitle",
    "ludoText": "snakeText", "ludoGoldText": "snakeGoldText", "ludoPrimeText": "snakePrimeText",
    "Invest": "SnakeInvest", "Earn": "SnakeEarn", "PlayNow": "SnakePlayNow",
    "BottomPanel": "SnakeBottomPanel", "JoinTableButton": "SnakeJoinTableButton",
}
RENAME.update({"Stake" + s: "SnakeStake" + s for s in ("50", "100", "250", "500", "1000", "2000")})
# The controller's fields whose objects are renamed (the caption fields keep their names).
REFS = {"purchaseCoinPanel": "BuyCoinPanel"}
REFS.update({f: RENAME[f] for f in ("Title", "TableImage", "midTitle", "Invest", "Earn", "BottomPanel")})


def rename(node):
    node["name"] = RENAME.get(node.get("name"), node.get("name"))
    for target in node.get("button", {}).get("onClick", []):
        target["object"] = RENAME.get(target["object"], target["object"])
    for child in node.get("children", []):
        rename(child)


def main():
    with open(os.path.join(LOBBY, "StakePanel.json")) as f:
        panel = copy.deepcopy(json.load(f)["object"])
    rename(panel)
    panel["controllers"] = [{"type": "CreatePrivate", "refs": REFS}]
    with open(os.path.join(LOBBY, "SnakeStakePanel.json"), "w") as f:
        json.dump({"object": panel}, f, indent=1, ensure_ascii=False)
        f.write("\n")
    print("wrote _lobby/SnakeStakePanel.json")


if __name__ == "__main__":
    main()
