#!/usr/bin/env python3
"""The drawing of the 13 envelope point-type icons, written out from their formulas as pen moves.

Prints one line per icon: "type <n>", then "L x y" for each line from the pen to (x, y) and
"D x y" for each dot of radius 2, with the coordinates as exact decimal texts of doubles
(repr), and "end". A move to where the pen stands (within 1e-10 on both axes) draws nothing and
is left out. The test draws these moves with the mask primitives and compares every pixel with
the icons the program draws.
"""

import math

LEFT, BOTTOM, SPAN = 3.0, 45.0, 42.0


def quadrant(t, a, inverse):
    return 1 - max(0.0, 1 - t ** a) ** inverse


def frac(v):
    return v - math.floor(v)


def mode1(t, x):
    return t * t


def mode2(t, x):
    return t ** 4


def mode3(t, x):
    return quadrant(t, 14.879731724872837, 0.06720551273974976)


def free1(t, x):
    s = 1 - math.sqrt(1 - t)
    return 1.2 * s - 0.2 * s * s


def double1(t, x):
    def g(s):
        return 0.9 * s ** 4 + 0.1 * s
    return 0.5 * g(2 * t) if t < 0.5 else 0.5 + 0.5 * (1 - g(2 - 2 * t))


def double2(t, x):
    if t < 0.5:
        return 0.5 * (1 - max(0.0, 1 - (2 * t) ** 6.578813478960581) ** 0.15200309344505006)
    return 0.5 + 0.5 * (1 - max(0.0, 1 - (2 * t - 1) ** 0.30102999566398114) ** 3.321928094887363)


def smooth(t, x):
    return 3 * t ** 3 - 4 * t ** 2 + 2 * t


def saw(t, x):
    return frac(3 * t)


def triangles(t, x):
    return 1 - abs(2 * frac(2.5 * t) - 1)


def sines(t, x):
    return 0.5 + 0.5 * math.sin(0.3739991254273563 * (x - 3) - math.pi / 2)


SAMPLED = {0: mode1, 1: mode2, 2: mode3, 3: free1, 4: double1, 5: double2, 6: smooth, 7: smooth,
           10: saw, 11: triangles, 12: sines}
STAIRS = [(13.5, 45), (13.5, 31.14), (24, 31.14), (24, 17.28), (34.5, 17.28), (34.5, 3), (45, 3)]
PULSES = [(3, 3), (13.5, 3), (13.5, 45), (24, 45), (24, 3), (34.5, 3), (34.5, 45), (45, 45), (45, 3)]


def moves(kind):
    pen = [LEFT, BOTTOM]
    out = []

    def line(x, y):
        x, y = float(x), float(y)
        if abs(x - pen[0]) < 1e-10 and abs(y - pen[1]) < 1e-10:
            return
        out.append(("L", x, y))
        pen[0], pen[1] = x, y

    if kind == 8 or kind == 9:
        for x, y in STAIRS if kind == 8 else PULSES:
            line(x, y)
        return out
    f = SAMPLED[kind]
    for x in range(4, 45):
        t = (x - LEFT) / SPAN
        y = BOTTOM - SPAN * f(t, x)
        line(x, y)
        if x == 24 and kind in (0, 1, 2, 4, 5):
            out.append(("D", 24, int(y)))
    if kind == 2:
        line(45, 3)
    if kind == 3:
        out.append(("D", 45, 37))
    return out


for kind in range(13):
    print("type", kind)
    for op, x, y in moves(kind):
        print(op, repr(float(x)), repr(float(y)))
    print("end")
