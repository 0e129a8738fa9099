#!/usr/bin/env python3
"""Checks the dice of the matches in room-server match logs, using only the published
recipe (docs/fair-dice.md) and the Python standard library: no Kelvora code.

usage: verify-dice.py LOGFILE...
Exit status 0 when every finished match verifies, 1 when any check fails, 2 on usage errors.
"""
import hashlib
import hmac
import json
import sys


def roll(seed: bytes, n: int) -> int:
    for r in range(256):
        digest = hmac.new(seed, n.to_bytes(8, "big") + bytes([r]), hashlib.sha256).digest()
        for b in digest:
            if b < 252:
                return 1 + b % 6
    raise ValueError("no usable byte in 256 rounds")


def check(lines):
    """Yields (match, problems, rolls checked, finished) per match, in order of first line."""
    matches = {}
    for number, line in enumerate(lines, 1):
        if not line.strip():
            continue
        try:
            entry = json.loads(line)
            match, event = entry["match"], entry["event"]
        except (ValueError, KeyError, TypeError):
            matches.setdefault("", {"problems": [], "rolls": [], "seed": None})
            matches[""]["problems"].append(f"line {number}: not a match log entry")
            continue
        m = matches.setdefault(match, {"problems": [], "rolls": [], "seed": None})
        if event == "commit":
            m["commitment"] = entry.get("commitment", "")
        elif event == "roll":
            m["rolls"].append((entry.get("n"), entry.get("value")))
        elif event == "reveal":
            m["seed"] = entry.get("seed", "")
        elif event != "booster":
            m["problems"].append(f"line {number}: unknown event {event!r}")
    for match, m in matches.items():
        problems, checked = list(m["problems"]), 0
        if m["seed"] is None:
            yield match, problems, 0, False
            continue
        try:
            seed = bytes.fromhex(m["seed"])
            if len(seed) != 32:
                raise ValueError
        except ValueError:
            yield match, problems + ["seed is not 64 hex digits"], 0, True
            continue
        if hashlib.sha256(seed).hexdigest() != m.get("commitment", "").lower():
            problems.append("seed does not match the commitment")
        for expected, (n, value) in enumerate(m["rolls"]):
            if n != expected:
                problems.append(f"roll {n} out of sequence (expected {expected})")
            if isinstance(n, int) and n >= 0 and roll(seed, n) != value:
                problems.append(f"roll {n} logged {value} but the seed gives {roll(seed, n)}")
            checked += 1
        yield match, problems, checked, True


def main(argv):
    if len(argv) < 2:
        print("usage: verify-dice.py LOGFILE...", file=sys.stderr)
        return 2
    good = True
    for path in argv[1:]:
        try:
            with open(path, encoding="utf-8") as f:
                lines = f.readlines()
        except OSError as e:
            print(f"{path}: cannot open ({e.strerror})", file=sys.stderr)
            good = False
            continue
        for match, problems, checked, finished in check(lines):
            name = match or "(unreadable lines)"
            if problems:
                good = False
                print(f"{name}: FAILED")
                for p in problems:
                    print(f"  {p}")
            elif finished:
                print(f"{name}: OK, {checked} rolls match the commitment")
            else:
                print(f"{name}: not finished (seed not revealed yet)")
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
