#!/usr/bin/env python3
"""Reference resampling of the background raster, written from the rules the engine follows:
turn about the centre by nearest pixel (halves to even), fit on two known points, and the
correction at a third (linear) or fourth (bilinear) point. Prints the placement and writes the
picture as a binary PPM.

  raster_reference.py OUT.ppm W H x0 y0 s rotate THETA
  raster_reference.py OUT.ppm W H x0 y0 s fit N P1x P1y .. PNx PNy R1x R1y .. RNx RNy DEFORM
"""
import math
import sys

import numpy as np


def pattern(w, h):
    c = np.arange(w)[None, :].repeat(h, 0)
    r = np.arange(h)[:, None].repeat(w, 1)
    return np.stack([(c * 2) & 255, (r * 5) & 255, (c + 3 * r) & 255], axis=2).astype(np.uint8)


def sample(img, sx, sy):
    h, w = img.shape[:2]
    inside = (sx >= 0) & (sx < w) & (sy >= 0) & (sy < h)
    out = np.full(sx.shape + (3,), 255, np.uint8)
    out[inside] = img[sy[inside], sx[inside]]
    return out


def turn(img, x0, y0, s, theta, cx, cy, about):
    h, w = img.shape[:2]
    c, sn = math.cos(theta), math.sin(theta)
    xs = [int(np.rint(x * c + y * sn)) for x, y in ((w - 1, 0), (w - 1, h - 1), (0, h - 1), (0, 0))]
    ys = [int(np.rint(-x * sn + y * c)) for x, y in ((w - 1, 0), (w - 1, h - 1), (0, h - 1), (0, 0))]
    w2, h2 = max(xs) - min(xs), max(ys) - min(ys)
    if w2 <= 6 or h2 <= 6 or w2 > 10000 or h2 > 10000:
        return None
    hw, hh, hw2, hh2 = (w - 1) // 2, (h - 1) // 2, w2 // 2, h2 // 2
    k, l = x0 + s * hw, y0 + s * hh
    if about:
        dk, dl = k - cx, l - cy
        k, l = cx + dk * c - dl * sn, cy + dk * sn + dl * c
    i = np.arange(w2 + 1)[None, :] - hw2
    j = np.arange(h2 + 1)[:, None] - hh2
    sx = np.rint(i * c + (-j * sn)).astype(np.int64) + hw
    sy = np.rint(i * sn + j * c).astype(np.int64) + hh
    return sample(img, sx, sy), k - s * hw2, l - s * hh2


def direction(dx, dy):
    if abs(dx) < 1e-10:
        return math.pi / 2 if dy >= 0 else 3 * math.pi / 2
    a = math.atan2(dy, dx)
    return a + 2 * math.pi if a < 0 else a


def fit(img, x0, y0, s, n, p, r, deform):
    p = [list(q) for q in p] + ([list(p[2])] if n < 4 else [])
    r = [list(q) for q in r] + ([list(r[2])] if n < 4 else [])
    k = math.hypot(r[1][0] - r[0][0], r[1][1] - r[0][1]) / math.hypot(p[1][0] - p[0][0], p[1][1] - p[0][1])
    p = [[x0 + k * (q[0] - x0), y0 + k * (q[1] - y0)] for q in p]
    s *= k
    tx, ty = r[0][0] - p[0][0], r[0][1] - p[0][1]
    x0, y0 = x0 + tx, y0 + ty
    p = [[q[0] + tx, q[1] + ty] for q in p]
    theta = direction(r[1][0] - r[0][0], r[1][1] - r[0][1]) - direction(p[1][0] - r[0][0], p[1][1] - r[0][1])
    img, x0, y0 = turn(img, x0, y0, s, theta, r[0][0], r[0][1], True)
    if not deform:
        return img, x0, y0, s
    c, sn = math.cos(theta), math.sin(theta)
    q = [[r[0][0] + (a[0] - r[0][0]) * c - (a[1] - r[0][1]) * sn, r[0][1] + (a[0] - r[0][0]) * sn + (a[1] - r[0][1]) * c]
         for a in p]
    rx, ry = [a[0] for a in r], [a[1] for a in r]
    htop = img.shape[0] - 1
    i = np.arange(img.shape[1])[None, :]
    j = np.arange(img.shape[0])[:, None]
    x = x0 + i * s + 0.0 * j
    y = y0 + (htop - j) * s + 0.0 * i
    if n < 4:
        e = (rx[1] - rx[0]) * (ry[2] - ry[0]) - (ry[1] - ry[0]) * (rx[2] - rx[0])
        ex, ey = rx[2] - q[2][0], ry[2] - q[2][1]
        lam = ((ry[0] - ry[1]) * x + (rx[1] - rx[0]) * y + (ry[1] * rx[0] - rx[1] * ry[0])) / e
        sx, sy = x - lam * ex, y - lam * ey
    else:
        a = np.array([[rx[m], ry[m], rx[m] * ry[m], 1.0] for m in range(4)])
        b = np.array([[0, 0], [0, 0], [-(rx[2] - q[2][0]), -(ry[2] - q[2][1])], [-(rx[3] - q[3][0]), -(ry[3] - q[3][1])]])
        sol = np.linalg.solve(a, b)
        sx = x + sol[0, 0] * x + sol[1, 0] * y + sol[2, 0] * x * y + sol[3, 0]
        sy = y + sol[0, 1] * x + sol[1, 1] * y + sol[2, 1] * x * y + sol[3, 1]
    px = np.rint((sx - x0) / s).astype(np.int64)
    py = htop - np.rint((sy - y0) / s).astype(np.int64)
    return sample(img, px, py), x0, y0, s


def main(argv):
    out, w, h = argv[1], int(argv[2]), int(argv[3])
    x0, y0, s = float(argv[4]), float(argv[5]), float(argv[6])
    img = pattern(w, h)
    if argv[7] == 'rotate':
        img, x0, y0 = turn(img, x0, y0, s, float(argv[8]), 0, 0, False)
    else:
        n = int(argv[8])
        v = [float(a) for a in argv[9:9 + 4 * n]]
        p = [(v[2 * m], v[2 * m + 1]) for m in range(n)]
        r = [(v[2 * n + 2 * m], v[2 * n + 2 * m + 1]) for m in range(n)]
        img, x0, y0, s = fit(img, x0, y0, s, n, p, r, argv[9 + 4 * n] == '1')
    with open(out, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (img.shape[1], img.shape[0]))
        f.write(img.tobytes())
    print(repr(x0), repr(y0), repr(s))


if __name__ == '__main__':
    main(sys.argv)
