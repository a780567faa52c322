#!/usr/bin/env python3
"""Outside check of the CAD window's measurements.

Reads JSON lines, one measurement each: {"kind", "points", "value", "formula", "decimal"}, where
value is the shown value text and formula the shown formula text (without its brackets); an
outline ("outline_area", "outline_length") gives "pieces" instead of "points", each a segment [a, b] or an arc
[start, middle, end] in the outline's order. The
true value is computed here with shapely (polygon areas, chain lengths, outlines with arcs) and
numpy (circles through three points, arcs and their segments); the formula text is evaluated as
Python and must give the shown value too. Prints one line per failure and exits 1 if any.
"""
import json
import math
import sys

import numpy as np
from shapely.geometry import LineString, Polygon


def circle3(p1, p2, p3):
    a = np.array([[2 * (p2[0] - p1[0]), 2 * (p2[1] - p1[1])], [2 * (p3[0] - p1[0]), 2 * (p3[1] - p1[1])]])
    b = np.array([p2[0] ** 2 - p1[0] ** 2 + p2[1] ** 2 - p1[1] ** 2, p3[0] ** 2 - p1[0] ** 2 + p3[1] ** 2 - p1[1] ** 2])
    c = np.linalg.solve(a, b)
    r = float(np.hypot(p1[0] - c[0], p1[1] - c[1]))
    return c, r


def arc_sweep(p1, p2, p3):
    """The angle of the arc from p1 through p2 to p3."""
    c, r = circle3(p1, p2, p3)
    ang = lambda p: math.atan2(p[1] - c[1], p[0] - c[0])
    a1, a2, a3 = ang(p1), ang(p2), ang(p3)
    ccw = lambda s, e: (e - s) % (2 * math.pi)
    sweep = ccw(a1, a3)
    if ccw(a1, a2) > sweep:  # p2 is not on the counter-clockwise arc: the arc runs the other way
        sweep = 2 * math.pi - sweep
    return c, r, sweep


def arc_points(p1, p2, p3, steps=20000):
    c, r, sweep = arc_sweep(p1, p2, p3)
    a1 = math.atan2(p1[1] - c[1], p1[0] - c[0])
    a2 = math.atan2(p2[1] - c[1], p2[0] - c[0])
    a3 = math.atan2(p3[1] - c[1], p3[0] - c[0])
    # Counter-clockwise when the middle point comes before the end going that way.
    direction = 1 if (a2 - a1) % (2 * math.pi) <= (a3 - a1) % (2 * math.pi) else -1
    return [(c[0] + r * math.cos(a1 + direction * sweep * k / steps), c[1] + r * math.sin(a1 + direction * sweep * k / steps))
            for k in range(steps + 1)]


def truth(case):
    kind, pts = case["kind"], case.get("points")
    if kind == "area":
        return Polygon([(p[0], p[1]) for p in pts]).area
    if kind == "length":
        return LineString([(p[0], p[1]) for p in pts]).length
    if kind in ("circle_area", "circumference"):
        _, r = circle3(*pts[:3])
        return math.pi * r * r if kind == "circle_area" else 2 * math.pi * r
    if kind in ("arc_length", "segment_area"):
        _, r, sweep = arc_sweep(*pts[:3])
        return r * sweep if kind == "arc_length" else r * r / 2 * (sweep - math.sin(sweep))
    if kind in ("outline_area", "outline_length"):
        outline = []
        for piece in case["pieces"]:
            outline.extend(arc_points(*piece) if len(piece) == 3 else [tuple(piece[0][:2]), tuple(piece[1][:2])])
        return Polygon(outline).area if kind == "outline_area" else LineString(outline).length
    raise ValueError(kind)


def number(text, point):
    return float(text.replace(point, "."))


def main():
    failures = 0
    cases = [json.loads(line) for line in sys.stdin if line.strip()]
    for case in cases:
        point = case.get("decimal", ".")
        shown = number(case["value"], point)
        scale = case.get("scale", 1.0)
        expected = truth(case) * scale
        decimals = len(case["value"].split(point)[1]) if point in case["value"] else 0
        if abs(shown - expected) > 0.6 * 10 ** -decimals + 1e-9 * abs(expected):
            print("value %s, computed %.10f: %s" % (case["value"], expected, json.dumps(case)))
            failures += 1
        formula = case.get("formula")
        if formula:
            text = formula.replace(point, ".").replace("sin(", "math.sin(").replace("cos(", "math.cos(")
            value = eval(text, {"math": math})  # the formula is plain arithmetic
            tolerance = 0.6 * 10 ** -decimals + 2e-5 * max(1.0, abs(expected)) + len(formula) * 1e-6
            if abs(value - shown) > tolerance:
                print("formula gives %.10f, shown %s: %s" % (value, case["value"], json.dumps(case)))
                failures += 1
    print("%d measurements checked, %d failures" % (len(cases), failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
