#!/usr/bin/env python3
"""Outside check of the plane properties of drawn section contours.

Reads JSON lines {"name", "contours": [{"hole": bool, "pieces": [...]}], "got": {...}}: each piece
is a segment [a, b] or an arc [start, middle, end] (points [x, y]) in the contour's order; got
holds the 16 values the CAD window computed. Arcs are cut into chords as the vertex list cuts
them at 6 degrees (n = max(2, round(sweep / 6) + 1) chords). The section is then built as a
shapely polygon with holes; area, centroid and perimeter come from shapely, the moments from
numpy over the rings. Prints one line per difference; exits 1 on any.
"""
import json
import math
import sys

import numpy as np
from shapely.geometry import Polygon


def arc_points(a, m, b):
    (x1, y1), (x2, y2), (x3, y3) = a, m, b
    d = 2 * (x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2))
    ux = ((x1**2 + y1**2) * (y2 - y3) + (x2**2 + y2**2) * (y3 - y1) + (x3**2 + y3**2) * (y1 - y2)) / d
    uy = ((x1**2 + y1**2) * (x3 - x2) + (x2**2 + y2**2) * (x1 - x3) + (x3**2 + y3**2) * (x2 - x1)) / d
    r = math.hypot(x1 - ux, y1 - uy)
    t1, t2, t3 = (math.atan2(p[1] - uy, p[0] - ux) for p in (a, m, b))
    ccw = (t2 - t1) % (2 * math.pi) < (t3 - t1) % (2 * math.pi)
    sweep = (t3 - t1) % (2 * math.pi) if ccw else -((t1 - t3) % (2 * math.pi))
    n = max(2, round(abs(sweep) / math.radians(6)) + 1)
    return [(ux + r * math.cos(t1 + sweep * k / n), uy + r * math.sin(t1 + sweep * k / n)) for k in range(n + 1)]


def ring(pieces):
    pts = []
    for p in pieces:
        seg = [tuple(p[0]), tuple(p[1])] if len(p) == 2 else arc_points(*p)
        for q in seg:
            if not pts or math.dist(pts[-1], q) > 1e-6:
                pts.append(q)
    if math.dist(pts[0], pts[-1]) <= 1e-6:
        pts.pop()
    return pts


def moments(pts):
    """Integrals of y^2, x^2 and x y over a ring (signed by its direction)."""
    x = np.array([p[0] for p in pts])
    y = np.array([p[1] for p in pts])
    x1, y1 = np.roll(x, -1), np.roll(y, -1)
    c = x * y1 - x1 * y
    return (np.sum(c * (y * y + y * y1 + y1 * y1)) / 12, np.sum(c * (x * x + x * x1 + x1 * x1)) / 12,
            np.sum(c * (x * y1 + 2 * x * y + 2 * x1 * y1 + x1 * y)) / 24)


def main():
    failures = 0
    for line in sys.stdin:
        if not line.strip():
            continue
        case = json.loads(line)
        rings = [(ring(c["pieces"]), c["hole"]) for c in case["contours"]]
        outer = [r for r, h in rings if not h]
        holes = [r for r, h in rings if h]
        poly = Polygon(outer[0], holes)
        A = poly.area
        xg, yg = poly.centroid.x, poly.centroid.y
        ixx = iyy = ixy = 0.0
        for r, h in rings:
            s = 1 if Polygon(r).exterior.is_ccw else -1
            k = -1 if h else 1
            a, b, c = moments(r)
            ixx += k * s * a
            iyy += k * s * b
            ixy += k * s * c
        IxG, IyG, IxyG = ixx - A * yg * yg, iyy - A * xg * xg, ixy - A * xg * yg
        lo, hi = np.linalg.eigvalsh(np.array([[IxG, -IxyG], [-IxyG, IyG]]))
        got = case["got"]
        fi = got["Fi"]
        about_fi = IxG * math.cos(fi) ** 2 + IyG * math.sin(fi) ** 2 - 2 * IxyG * math.sin(fi) * math.cos(fi)
        want = {"Areat": A, "CoorXg": xg, "CoorYg": yg, "IxG": IxG, "IyG": IyG, "IxyG": IxyG, "IxP": hi, "IyP": lo,
                "perimt": sum(Polygon(r).exterior.length for r in outer), "Sxt": A * yg, "Syt": A * xg}
        scale = max(abs(IxG), abs(IyG))
        for key, w in want.items():
            tol = 1e-7 * (scale if key.startswith("I") else max(1.0, abs(w)))
            if not abs(got[key] - w) <= tol:
                print(f"{case['name']}: {key} {got[key]!r} != {w!r}")
                failures += 1
        if not abs(about_fi - got["IxP"]) <= 1e-7 * scale or not 0 <= fi < math.pi:
            print(f"{case['name']}: the axis at Fi {fi} carries {about_fi}, not IxP {got['IxP']}")
            failures += 1
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
