#!/usr/bin/env python3
"""Reference outlines for the platform model: random convex and concave (star-shaped) outlines,
both senses of turn, built with slopes over level ground, worked out here from the geometry
alone. Writes platform_outlines.txt:

    outline <n> <ground> <slope> <step>
    <n vertex lines: x y z>
    result <m> <orientation>
    <m lines: x y z kind toeCount toeX toeY toeZ>   (toe fields 0 without a toe)

Run: python3 platform_outlines.py > platform_outlines.txt
"""
import math
import random

EPS = 1e-10


def sloped_normal(a, b, g):
    """Upward unit normal of the plane through a-b rising with gradient g to the left of a->b."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = math.hypot(dx, dy)
    if length < EPS:
        return None
    u = (dx, dy, b[2] - a[2])
    v = (-dy, dx, g * length)  # to the left point, raised
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    k = math.sqrt(sum(c * c for c in n))
    n = tuple(c / k for c in n)
    return n if n[2] >= 0 else tuple(-c for c in n)


def on_segment(p, a, b, tol=1e-6):
    dx, dy = b[0] - a[0], b[1] - a[1]
    l2 = dx * dx + dy * dy
    t = 0 if l2 == 0 else max(0, min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy) <= tol


def in_or_on(poly, p):
    n = len(poly)
    if n < 3:
        return True
    inside = False
    for i in range(n):
        a, b = poly[i], poly[(i + 1) % n]
        if on_segment(p, a, b):
            return True
        if (a[1] > p[1]) != (b[1] > p[1]):
            x = a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
            if p[0] < x:
                inside = not inside
    return inside


def orientation(poly):
    s = sum(poly[i][0] * poly[(i + 1) % len(poly)][1] - poly[(i + 1) % len(poly)][0] * poly[i][1]
            for i in range(len(poly)))
    return 1 if s >= 0 else -1


def kind(poly, i, orient):
    p, v, q = poly[i - 1], poly[i], poly[(i + 1) % len(poly)]
    c = (v[0] - p[0]) * (q[1] - v[1]) - (v[1] - p[1]) * (q[0] - v[0])
    s = 0 if abs(c) < 0.001 else (1 if c > 0 else -1)
    return {0: 1, 1: 3, -1: 2}[s * orient]


def toe_direction(poly, i, g, orient):
    p, v, q = poly[i - 1], poly[i], poly[(i + 1) % len(poly)]
    n1, n2 = sloped_normal(p, v, orient * g), sloped_normal(v, q, orient * g)
    a = n2[0] / n2[2] - n1[0] / n1[2]
    b = n2[1] / n2[2] - n1[1] / n1[2]
    if abs(a) < 1e-7 and abs(b) < 1e-7:
        a, b = n1[1], -n1[0]
    d = (n1[0], n1[1]) if abs(b) <= EPS else (1.0, -a / b)
    k = math.hypot(*d)
    d = (d[0] / k, d[1] / k)
    t = (v[0] + d[0], v[1] + d[1])
    if in_or_on(poly, t):
        d = (-d[0], -d[1])
        t = (v[0] + d[0], v[1] + d[1])
    return (t[0], t[1], v[2] - abs((n1[0] * d[0] + n1[1] * d[1]) / n1[2]))


def project(v, t, ground):
    """The ray from v through t, or through t mirrored about v's level, meets level ground."""
    dz = t[2] - v[2]
    if abs(dz) < EPS:
        return None
    if (ground - v[2]) / dz < 0:  # ground above: the mirrored ray goes up
        dz = -dz
    r = (ground - v[2]) / dz
    return (v[0] + r * (t[0] - v[0]), v[1] + r * (t[1] - v[1]), ground)


def toes(poly, g, ground):
    orient = orientation(poly)
    return [project(v, toe_direction(poly, i, g, orient), ground) for i, v in enumerate(poly)]


def foot(a, b, p):
    d = [b[k] - a[k] for k in range(3)]
    t = sum((p[k] - a[k]) * d[k] for k in range(3)) / sum(c * c for c in d)
    return t, tuple(a[k] + t * d[k] for k in range(3))


def build(poly, ground, g, step):
    orient = orientation(poly)
    kinds = [kind(poly, i, orient) for i in range(len(poly))]
    first = toes(poly, g, ground)
    verts = []  # (point, kind)
    n = len(poly)
    for i, v in enumerate(poly):
        if kinds[i] == 2:
            t, f = foot(v, poly[i - 1], first[i])
            if 1e-10 <= t < 0.999:
                verts.append((f, 4))
            verts.append((v, 2))
            t, f = foot(v, poly[(i + 1) % n], first[i])
            if 1e-10 <= t < 0.999:
                verts.append((f, 5))
        else:
            verts.append((v, kinds[i]))
    dense = []
    m = len(verts)
    for i in range(m):
        (a, ka), (b, kb) = verts[i], verts[(i + 1) % m]
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        w = 1 if length <= EPS else max(2, round(length / step))  # halves to even
        if ka == 2 or kb == 2:
            w = 1
        dense.append((a, ka))
        for s in range(1, w):
            dense.append((tuple(a[k] + (b[k] - a[k]) * s / w for k in range(3)), 1))
    pts = [p for p, _ in dense]
    final = toes(pts, g, ground)
    m = len(dense)
    out = []
    for i, (p, k) in enumerate(dense):
        t = final[i]
        if k == 4:
            t = final[(i + 1) % m]
        elif k == 5:
            t = final[i - 1]
        out.append((p, k, t))
    return orientation(pts), out


def outline(rng, convex):
    n = rng.randint(5, 9)
    # Keep neighbouring vertices apart so that no edge is tiny.
    angles = [2 * math.pi * i / n + rng.uniform(-0.25, 0.25) * 2 * math.pi / n for i in range(n)]
    pts = []
    for a in angles:
        r = 20.0 if convex else rng.uniform(12, 30)
        pts.append((r * math.cos(a), r * math.sin(a), round(rng.uniform(10, 12), 3)))
    if rng.random() < 0.5:
        pts.reverse()
    return pts


def main():
    rng = random.Random(20261213)
    for case in range(12):
        poly = outline(rng, convex=case % 2 == 0)
        ground, g, step = 5.0, rng.choice([0.5, 0.66, 1.0]), 4.0
        orient, out = build(poly, ground, g, step)
        print(f"outline {len(poly)} {ground!r} {g!r} {step!r}")
        for p in poly:
            print(f"{p[0]!r} {p[1]!r} {p[2]!r}")
        print(f"result {len(out)} {orient}")
        for p, k, t in out:
            if t is None:
                print(f"{p[0]!r} {p[1]!r} {p[2]!r} {k} 0 0 0 0")
            else:
                print(f"{p[0]!r} {p[1]!r} {p[2]!r} {k} 1 {t[0]!r} {t[1]!r} {t[2]!r}")


if __name__ == "__main__":
    main()
