#!/usr/bin/env python3
"""Writes the client's short sound clips as WAV under assets/sounds/ (standard library only).

The WAVs are committed; run this after changing a clip:  python3 scripts/make-sounds.py
"""
import math
import os
import random
import struct
import wave

RATE = 22050
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "sounds")


def tone(freq, seconds, volume=0.5, decay=8.0, shape="sine", sweep=0.0):
    out = []
    phase = 0.0
    for i in range(int(RATE * seconds)):
        t = i / RATE
        f = freq + sweep * t
        phase += 2 * math.pi * f / RATE
        if shape == "square":
            v = 1.0 if math.sin(phase) >= 0 else -1.0
        elif shape == "triangle":
            v = 2 / math.pi * math.asin(math.sin(phase))
        else:
            v = math.sin(phase)
        attack = min(1.0, t / 0.004)
        out.append(v * volume * attack * math.exp(-decay * t))
    return out


def noise(seconds, volume=0.5, decay=30.0, seed=1):
    rnd = random.Random(seed)
    return [rnd.uniform(-1, 1) * volume * math.exp(-decay * i / RATE) for i in range(int(RATE * seconds))]


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def join(*parts):
    out = []
    for p in parts:
        out += p
    return out


def at(offset, samples):
    return silence(offset) + samples


def write(name, samples):
    os.makedirs(ROOT, exist_ok=True)
    peak = max(1e-9, max(abs(s) for s in samples))
    gain = min(1.0, 0.9 / peak)
    with wave.open(os.path.join(ROOT, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(s * gain * 32767)) for s in samples))


def main():
    # Dice rattling in a cup: a run of short clicks with a last, louder knock.
    rattle = mix(*[at(0.03 + k * 0.045 + (k % 3) * 0.008, mix(noise(0.03, 0.5, 120, k), tone(1800 + 150 * (k % 4), 0.03, 0.2, 90)))
                   for k in range(9)], at(0.46, mix(noise(0.06, 0.8, 60, 99), tone(400, 0.08, 0.5, 40))))
    write("DiceSound", rattle)
    write("GotiSound", mix(tone(880, 0.09, 0.5, 35), noise(0.02, 0.2, 200)))
    write("closeSound", tone(520, 0.16, 0.5, 18, sweep=-900))
    write("TurnSound", join(tone(660, 0.12, 0.45, 14), tone(990, 0.22, 0.45, 10)))
    write("ClockSound", mix(tone(1500, 0.05, 0.5, 60, "square"), noise(0.01, 0.2, 300)))
    claps = [at(0.02 + k * 0.11 + random.Random(k).uniform(0, 0.03), noise(0.07, 0.9, 45, k + 10)) for k in range(12)]
    write("ClappingSound", mix(*claps))
    write("CutGotiSound", join(mix(noise(0.08, 0.8, 25, 7), tone(220, 0.2, 0.6, 12, "triangle", sweep=-300)),
                               tone(160, 0.18, 0.4, 14, "triangle")))
    write("snakeSound", mix(tone(900, 0.7, 0.5, 3.5, "triangle", sweep=-1100), noise(0.7, 0.08, 3, 5)))
    write("ladderSound", join(*[tone(440 * 2 ** (k / 12), 0.08, 0.45, 18) for k in (0, 4, 7, 12, 16)]))
    write("click", tone(1200, 0.04, 0.5, 90))
    write("win", join(*[tone(f, d, 0.45, 6) for f, d in ((523, 0.14), (659, 0.14), (784, 0.14), (1047, 0.45))]))
    print("wrote sounds under", os.path.normpath(ROOT))


if __name__ == "__main__":
    main()
