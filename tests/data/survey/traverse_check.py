#!/usr/bin/env python3
"""Synthetic survey traverses and their computation, worked out independently of the program.

Usage: traverse_check.py OUTDIR [RW5FILE]

Writes OUTDIR/traverses.txt: for each case the fixed data, the vertex rows (as the program's
grid holds them: distances and height differences to 3 decimals, readings to 5), the expected
misclosures e, dE, dN, dz and the expected (compensated) vertex coordinates, and for synthetic
cases the true coordinates. With RW5FILE (a field recorder's file of a traverse), also the
case "rw5" built from its backsight/foresight sets.

Conventions: gon, azimuth clockwise from north, E = d sin(a), N = d cos(a).
"""
import math
import re
import sys

import numpy as np

GON = np.pi / 200.0


def r3(x):
    return float(np.round(x, 3))


def r5(x):
    return float(np.round(x, 5))


def azimuth(e1, n1, e2, n2):
    a = math.atan2(e2 - e1, n2 - n1) / GON
    return a + 400.0 if a < 0 else a


# --- the computation, written from the traverse's computation steps ------------------------

def compute(rows, start, end, sw):
    """rows: list of dicts vertex, bd, br, fd, fr, bdz, fdz. Returns e, dE, dN, dz, P (n x 3)."""
    n = len(rows)
    closed = rows[0]["vertex"].strip() == rows[-1]["vertex"].strip()
    m = n - 1 if closed else n
    start = dict(start)
    end = dict(end)

    def orient(c):
        o = azimuth(c["E"], c["N"], c["orE"], c["orN"]) - c["reading"]
        if abs(o) <= 1e-5:
            o = 0.0
        if o <= -1e-5:
            o += 400.0
        while o > 400.0:
            o -= 400.0
        return r5(o)

    if start["fromPoint"]:
        start["az"] = orient(start)
    if not closed and end["fromPoint"]:
        end["az"] = orient(end)

    br = np.array([r["br"] for r in rows])
    fr = np.array([r["fr"] for r in rows])
    ang = np.zeros(n)
    ang[1:n - 1] = fr[1:n - 1] - br[1:n - 1]
    ang[ang < -1e-5] += 400.0
    if closed:
        v = fr[0] - br[n - 1]
        if v < -1e-5:
            v += 400.0
        ang[0] = ang[n - 1] = v
    ang = np.round(ang, 5)

    az = np.zeros(n)
    a = start["az"]
    for i in range(n - 1):
        if i == 0:
            t = a + fr[0]
            t = t + 400.0 if t < 0 else t
            t = t - 400.0 if t > 400.0 else t
        else:
            t = a + ang[i]
            if t > 400.0:
                t -= 400.0
            t = t - 200.0 if t >= 200.0 else t + 200.0
        az[i] = r5(t)
        a = t

    bd = np.array([r["bd"] for r in rows])
    fd = np.array([r["fd"] for r in rows])
    bdz = np.array([r["bdz"] for r in rows])
    fdz = np.array([r["fdz"] for r in rows])
    both = bd[1:] > 0.01
    D = np.where(both, (bd[1:] + fd[:-1]) / 2.0, fd[:-1])
    H = np.where(both, (fdz[:-1] - bdz[1:]) / 2.0, fdz[:-1])
    L = D.sum()
    cum = np.concatenate([[0.0], np.cumsum(D)])

    def coords(e, dE, dN, dz):
        k = m - 1
        corr = np.arange(n - 1) * (e / k)
        t = (az[:n - 1] - corr) * GON
        steps = np.stack([D * np.sin(t), D * np.cos(t), H], axis=1)
        P = np.vstack([[start["E"], start["N"], start["Q"]], steps]).cumsum(axis=0)
        return P - np.outer(cum, [dE / L, dN / L, dz / L])

    P0 = coords(0.0, 0.0, 0.0, 0.0)
    e = 0.0
    if not closed:
        az[n - 1] = r5(azimuth(P0[n - 1, 0], P0[n - 1, 1], P0[n - 2, 0], P0[n - 2, 1]))
    if sw["ang"]:
        if closed:
            s = ang[:n - 1].sum()
            e = s - 200.0 * np.round(s / 200.0)
        else:
            c = end["az"] + br[n - 1]
            while c > 400.0:
                c -= 400.0
            e = az[n - 1] - c
            e = (e + 200.0) % 400.0 - 200.0
            if e <= -200.0:
                e += 400.0
    P1 = coords(e, 0.0, 0.0, 0.0)
    ref = P1[0] if closed else np.array([end["E"], end["N"], end["Q"]])
    dE = P1[-1, 0] - ref[0] if sw["lin"] else 0.0
    dN = P1[-1, 1] - ref[1] if sw["lin"] else 0.0
    dz = P1[-1, 2] - ref[2] if sw["quota"] else 0.0
    return float(e), float(dE), float(dN), float(dz), coords(e, dE, dN, dz)


# --- synthetic surveys ---------------------------------------------------------------------

def synthetic(rng, truth, orientations, closed, noise, orient_point=None, end_point_orient=None):
    """Rows measured on true vertices; noise = (gon, metres)."""
    ga, gm = noise
    seq = list(range(len(truth))) + ([0] if closed else [])
    names = ["V%d" % (i + 1) for i in range(len(truth))]
    rows = []
    for j, v in enumerate(seq):
        row = dict(vertex=names[v], bd=0.0, br=0.0, fd=0.0, fr=0.0, bdz=0.0, fdz=0.0)
        here = truth[v]
        for side, nb in (("b", seq[j - 1] if j > 0 else None), ("f", seq[j + 1] if j + 1 < len(seq) else None)):
            if nb is None:
                continue
            there = truth[nb]
            a = azimuth(here[0], here[1], there[0], there[1])
            reading = (a - orientations[v] + rng.normal(0, ga)) % 400.0
            d = math.hypot(there[0] - here[0], there[1] - here[1]) + rng.normal(0, gm)
            dz = there[2] - here[2] + rng.normal(0, gm)
            row[side + "d"], row[side + "r"], row[side + "dz"] = r3(d), r5(reading), r3(dz)
        rows.append(row)
    first, last = truth[0], truth[seq[-1]]
    start = dict(E=first[0], N=first[1], Q=first[2], az=r5(orientations[0]), fromPoint=False,
                 orE=0.0, orN=0.0, reading=0.0)
    end = dict(E=last[0], N=last[1], Q=last[2], az=r5(orientations[seq[-1]]), fromPoint=False,
               orE=0.0, orN=0.0, reading=0.0)
    if orient_point is not None:
        pe, pn = orient_point
        start.update(fromPoint=True, orE=pe, orN=pn,
                     reading=r5((azimuth(first[0], first[1], pe, pn) - orientations[0] + rng.normal(0, ga)) % 400.0))
    return rows, start, end


def rw5_case(path):
    """The traverse of a field recorder's file: each occupied point's backsight and foresight
    direction (face-left and face-right sets averaged), horizontal distance and height
    difference (slope distance and zenith reduced with the instrument and target heights)."""

    def dms(text):
        value = float(text)
        sign = -1.0 if value < 0 else 1.0
        value = abs(value)
        deg = math.floor(value + 1e-9)
        rest = (value - deg) * 100.0
        minutes = math.floor(rest + 1e-7)
        seconds = (rest - minutes) * 100.0
        return sign * (deg + minutes / 60.0 + seconds / 3600.0) * 400.0 / 360.0

    def field(rec, key):
        for f in rec.split(","):
            if f.startswith(key):
                return f[len(key):].strip()
        return None

    order = []       # occupied points in order
    sets = {}        # (occupied, target) -> list of (hz, hd, dz)
    coords = {}
    hi = hr = 0.0
    backsight = None
    with open(path, encoding="latin-1") as fh:
        for line in fh:
            line = line.strip()
            if not line or line.startswith("--"):
                continue
            kind = line[:2]
            if kind == "SP":
                coords[field(line, "PN")] = (float(field(line, "E ")), float(field(line, "N ")), float(field(line, "EL")))
            elif kind == "BK" and backsight is None:
                backsight = field(line, "BP")
            elif kind == "LS":
                hi = float(field(line, "HI"))
                hr = float(field(line, "HR"))
            elif kind in ("BD", "BR", "FD", "FR"):
                op, fp = field(line, "OP"), field(line, "FP")
                hz = dms(field(line, "AR"))
                z = dms(field(line, "ZE"))
                sd = float(field(line, "SD"))
                if kind[1] == "R":  # face right: turn both circles back to face left
                    hz = (hz + 200.0) % 400.0
                    z = 400.0 - z
                hd = sd * math.sin(z * GON)
                dz = sd * math.cos(z * GON) + hi - hr
                if not order or order[-1] != op:
                    order.append(op)
                sets.setdefault((op, fp), []).append((hz, hd * 0.3048, dz * 0.3048))
    # The last foresight ends the traverse on a point that is not occupied.
    last = [fp for (op, fp) in sets if op == order[-1] and (len(order) < 2 or fp != order[-2])]
    if last:
        order.append(last[0])
    rows = []
    for j, op in enumerate(order):
        row = dict(vertex=op, bd=0.0, br=0.0, fd=0.0, fr=0.0, bdz=0.0, fdz=0.0)
        for side, nb in (("b", order[j - 1] if j > 0 else None), ("f", order[j + 1] if j + 1 < len(order) else None)):
            obs = sets.get((op, nb))
            if not obs:
                continue
            hz = np.array([o[0] for o in obs])
            # mean of directions near 0/400 taken about the first one
            ref = hz[0]
            hz = ref + ((hz - ref + 200.0) % 400.0 - 200.0)
            row[side + "r"] = r5(float(hz.mean()) % 400.0)
            row[side + "d"] = r3(float(np.mean([o[1] for o in obs])))
            row[side + "dz"] = r3(float(np.mean([o[2] for o in obs])))
        rows.append(row)
    return order, rows, coords, backsight


def write_case(out, name, rows, start, end, sw, truth=None):
    e, dE, dN, dz, P = compute(rows, start, end, sw)
    out.append("case %s" % name)
    out.append("switches %d %d %d" % (sw["ang"], sw["lin"], sw["quota"]))
    for key, c in (("start", start), ("end", end)):
        out.append("%s %.6f %.6f %.6f %.5f %d %.6f %.6f %.5f" % (
            key, c["E"], c["N"], c["Q"], c["az"], c["fromPoint"], c["orE"], c["orN"], c["reading"]))
    for r in rows:
        out.append("row %s %.3f %.5f %.3f %.5f %.3f %.3f" % (r["vertex"], r["bd"], r["br"], r["fd"], r["fr"], r["bdz"], r["fdz"]))
    out.append("expect %.9f %.9f %.9f %.9f" % (e, dE, dN, dz))
    for i, p in enumerate(P):
        out.append("point %d %.6f %.6f %.6f" % (i + 1, p[0], p[1], p[2]))
    if truth is not None:
        for i, p in enumerate(truth):
            out.append("truth %d %.6f %.6f %.6f" % (i + 1, p[0], p[1], p[2]))
    out.append("endcase")


def main():
    outdir = sys.argv[1]
    rng = np.random.default_rng(20261213)
    on = dict(ang=True, lin=True, quota=True)
    out = []

    square = [(1000.0, 2000.0, 100.0), (1080.0, 2010.0, 101.5), (1075.0, 1930.0, 99.2), (995.0, 1925.0, 98.0)]
    orient = [37.2, 312.9, 150.0, 5.5]
    for label, noise in (("closed_noisy", (0.003, 0.004)), ("closed_exact", (0.0, 0.0))):
        rows, start, end = synthetic(rng, square, orient, True, noise)
        truth = square + [square[0]]
        write_case(out, label, rows, start, end, on, truth)

    line = [(500.0, 500.0, 10.0), (620.0, 540.0, 12.0), (760.0, 520.0, 11.0), (880.0, 600.0, 15.5), (1010.0, 590.0, 14.0)]
    orient = [123.4, 10.0, 399.0, 250.0, 77.7]
    for label, noise in (("open_noisy", (0.003, 0.004)), ("open_exact", (0.0, 0.0))):
        rows, start, end = synthetic(rng, line, orient, False, noise, orient_point=(300.0, 900.0))
        write_case(out, label, rows, start, end, on, line)

    if len(sys.argv) > 2:
        order, rows, coords, backsight = rw5_case(sys.argv[2])
        ft = 0.3048
        first = coords[order[0]]
        back = coords[backsight]
        # The start is oriented on the backsight of the first occupation, a point of known position,
        # read at 0 (the angles are turned from it).
        start = dict(E=first[0] * ft, N=first[1] * ft, Q=first[2] * ft, az=0.0, fromPoint=True,
                     orE=back[0] * ft, orN=back[1] * ft, reading=0.0)
        end = dict(E=0.0, N=0.0, Q=0.0, az=0.0, fromPoint=False, orE=0.0, orN=0.0, reading=0.0)
        write_case(out, "rw5", rows, start, end, dict(ang=False, lin=False, quota=False))

    with open(outdir + "/traverses.txt", "w") as fh:
        fh.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
