#!/usr/bin/env python3
"""Independent check of the plan footprint and the 3D road model of an axis.

The test binary (filter AxisFootprintOracle.*) writes into the folder named by
TVX_FOOTPRINT_CASES_OUT the axis (straight, clothoid, arc), its sections and the items the program
drew. This script works the footprint and the model out again from the drawing rules alone, with
an axis of its own (the clothoid by numerical integration), and compares: the same entities in the
same order on the same layers, points within 1e-6, texts exactly. It also checks the per-layer
counts it expects from the cases the fixture holds (a cut/fill change, a margin off, viaduct,
tunnel, walls).
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile

TOL = 1e-6


# ---- the axis -------------------------------------------------------------------------------

class Axis:
    def __init__(self, e0, n0, straight, clothoid, arc, radius):
        self.e0, self.n0 = e0, n0
        self.ls, self.lc, self.la, self.r = straight, clothoid, arc, radius
        self.xc, self.yc = self._clothoid(clothoid)

    def _clothoid(self, s, steps=4000):
        # Simpson's rule on the tangent angle s^2 / (2 R L).
        if s <= 0:
            return 0.0, 0.0
        h = s / steps
        k = 1.0 / (2.0 * self.r * self.lc)
        sx = sy = 0.0
        for i in range(steps + 1):
            u = i * h
            w = 1 if i in (0, steps) else (4 if i % 2 else 2)
            sx += w * math.cos(k * u * u)
            sy += w * math.sin(k * u * u)
        return sx * h / 3.0, sy * h / 3.0

    def at(self, p):
        if p < -1e-9 or p > self.ls + self.lc + self.la + 1e-9:
            return None
        if p <= self.ls:
            x, y, t = p, 0.0, 0.0
        elif p <= self.ls + self.lc:
            s = p - self.ls
            x, y = self._clothoid(s)
            x += self.ls
            t = s * s / (2.0 * self.r * self.lc)
        else:
            t0 = self.lc / (2.0 * self.r)
            cx = self.ls + self.xc - self.r * math.sin(t0)
            cy = self.yc + self.r * math.cos(t0)
            t = t0 + (p - self.ls - self.lc) / self.r
            x, y = cx + self.r * math.sin(t), cy - self.r * math.cos(t)
        # the normal to the right: offsets to the left are negative
        return (self.e0 + x, self.n0 + y), (math.sin(t), -math.cos(t))


# ---- a section's profile --------------------------------------------------------------------

def level(points, x):
    n = len(points)
    if n == 0:
        return None
    if n == 1:
        return points[0][1] if abs(points[0][0] - x) <= 0.01 else None
    for (x1, z1), (x2, z2) in zip(points, points[1:]):
        if x1 - 1e-10 <= x <= x2 + 1e-10:
            return z1 if x2 - x1 <= 1e-10 else z1 + (z2 - z1) * (x - x1) / (x2 - x1)
    if abs(points[0][0] - x) < 0.01:
        return points[0][1]
    if abs(points[-1][0] - x) < 0.01:
        return points[-1][1]
    return None


def round_even(x):
    return float(round(x))  # Python rounds halves to even


def place(pn, o, z=0.0):
    (px, py), (nx, ny) = pn
    return (px + o * nx, py + o * ny, z)


# ---- the plan footprint ---------------------------------------------------------------------

def footprint(axis, sections, text_size, walls):
    items = []
    step = text_size / 2.0
    prev = None
    prev_p = 0.0
    counters = [0, 0]
    for i, s in enumerate(sections):
        p = s["p"]
        pn = axis.at(p)
        assert s["project"] and pn, "the fixture stays on the axis"
        clipped = s["clip"] != 0
        side = []
        for k in (0, 1):
            e = -s["lslope"] if k == 0 else s["rslope"]
            v = -s["lpav"] if k == 0 else s["rpav"]
            so = s["project"][0][0] if k == 0 else s["project"][-1][0]
            verge = s["lverge"] if k == 0 else s["rverge"]
            if clipped:
                verge = verge and (e >= s["clipL"] if k == 0 else e <= s["clipR"])
            wall_on = s["lwall"] if k == 0 else s["rwall"]
            w = (s["lwallh"] if k == 0 else s["rwallh"]) if walls and wall_on else 0.0
            side.append(dict(s=so, e=e, v=v, m=verge, w=w, h=prev[k]["h"] if prev else 0.0))
        if i > 0:
            mid = axis.at((p + prev_p) / 2.0)
            if mid:
                angle = math.degrees(math.atan2(mid[1][1], mid[1][0]))
                for k in (0, 1):
                    if side[k]["w"] > 0.01 or prev[k]["w"] > 0.01:
                        text = "Muro H(m.) %.2f-%.2f" % (prev[k]["w"], side[k]["w"])
                        o = (side[k]["s"] + prev[k]["s"]) / 2.0
                        o = o - len(text) * text_size / 2.0 if k == 0 else o + 1.0
                        x, y, _ = place(mid, o)
                        items.append(("T", 16, x, y, text_size / 2.0, angle, text))
        structure = s["kind"] in (5, 6)
        for k in (1, 0):
            if structure or not side[k]["m"]:
                continue
            e = side[k]["e"]
            zp = level(s["project"], e + 0.001 if k == 0 else e - 0.001)
            zg = level(s["ground"], e)
            assert zp is not None and zg is not None
            side[k]["h"] = zp - zg
        for sd in side:
            if not sd["m"] or s["kind"] == 5:
                sd["s"], sd["h"] = sd["e"], 1e-5
            if s["kind"] == 6:
                sd["s"], sd["h"] = sd["e"], -0.0001
        if i == 0:
            for sd in side:
                sd["S"], sd["E"], sd["V"] = place(pn, sd["s"]), place(pn, sd["e"]), place(pn, sd["v"])
        else:
            assert p - prev_p >= 0.001
            for k in (0, 1):
                a, b = prev[k], side[k]
                pts = {"S": a["S"], "E": a["E"], "V": a["V"]}
                if a["h"] * b["h"] < -0.001:
                    z = prev_p - (p - prev_p) * a["h"] / (b["h"] - a["h"])
                    assert prev_p - 0.01 <= z <= p + 0.01
                    if abs(z - p) < 0.1:
                        z = p
                    r = (z - prev_p) / (p - prev_p)
                    ez = a["e"] + r * (b["e"] - a["e"])
                    vz = a["v"] + r * (b["v"] - a["v"])
                    parts = [(prev_p, z, (a["s"], a["e"], a["v"]), (ez, ez, vz), a["h"] >= 0),
                             (z, p, (ez, ez, vz), (b["s"], b["e"], b["v"]), b["h"] >= 0)]
                else:
                    parts = [(prev_p, p, (a["s"], a["e"], a["v"]), (b["s"], b["e"], b["v"]), a["h"] >= 0)]
                edges = a["m"] or b["m"]
                for (pa, pb, start, end, fill) in parts:
                    layer = 14 if fill else 7
                    kk = int(abs(round_even(round_even(pb - pa) / step))) + 1
                    for j in range(1, kk + 1):
                        t = j / kk
                        q = pa + j * (pb - pa) / kk
                        at = axis.at(q)
                        S = place(at, start[0] + t * (end[0] - start[0]))
                        E = place(at, start[1] + t * (end[1] - start[1]))
                        V = place(at, start[2] + t * (end[2] - start[2]))
                        counters[k] += 1
                        odd = counters[k] % 2 == 1
                        frm = ((E[0] + S[0]) / 2, (E[1] + S[1]) / 2) if odd else E[:2]
                        to = E if fill and odd else S
                        items.append(("L", layer, frm[0], frm[1], to[0], to[1]))
                        items.append(("L", layer, pts["S"][0], pts["S"][1], S[0], S[1]))
                        if edges:
                            items.append(("L", 16, pts["E"][0], pts["E"][1], E[0], E[1]))
                            items.append(("L", 13, pts["V"][0], pts["V"][1], V[0], V[1]))
                        pts = {"S": S, "E": E, "V": V}
                side[k].update(pts)
        prev = side
        prev_p = p
    return items


# ---- the 3D model ---------------------------------------------------------------------------

def stitch(items, P, C):
    p, c = len(P) - 1, len(C) - 1
    m = min(p, c)
    for i in range(m):
        items.append(("F", 28, [P[i], C[i], C[i + 1]]))
        items.append(("F", 28, [P[i], C[i + 1], P[i + 1]]))
    for j in range(m + 1, c + 1):
        items.append(("F", 28, [P[m], C[j - 1], C[j]]))
    for j in range(m + 1, p + 1):
        items.append(("F", 28, [C[m], P[j - 1], P[j]]))


def model(axis, sections):
    items, axis_points = [], []
    prev = None
    for s in sections:
        pn = axis.at(s["p"])
        K = s["kind"]
        o = (pn[0][0], pn[0][1], s["z0"])
        axis_points.append(o)
        structure = K in (5, 6)
        oL = 0.0 if structure else s["project"][0][0]
        oR = 0.0 if structure else s["project"][-1][0]
        zL = s["zg"] if structure else level(s["project"], oL)
        zR = s["zg"] if structure else level(s["project"], oR)
        cur = dict(p=s["p"], O=o)
        cur["PL"], cur["PR"] = place(pn, oL, zL), place(pn, oR, zR)
        cur["QL"], cur["QR"] = place(pn, -s["lslope"], s["z0"]), place(pn, s["rslope"], s["z0"])
        cur["left"] = [place(pn, x, z) for x, z in s["ground"] if x < oL] + [cur["PL"]]
        cur["right"] = [cur["PR"]] + [place(pn, x, z) for x, z in s["ground"] if x > oR]
        assert K != 0
        if structure:
            dz = -1.5 if K == 5 else 6.0
            cur["EL"] = (cur["QL"][0], cur["QL"][1], cur["QL"][2] + dz)
            cur["ER"] = (cur["QR"][0], cur["QR"][1], cur["QR"][2] + dz)
        else:
            cur["EL"], cur["ER"] = cur["PL"], cur["PR"]
        if prev and cur["p"] - prev["p"] > 0.001:
            side_layer = 33 if structure else 32
            items.append(("F", side_layer, [prev["EL"], prev["QL"], cur["QL"], cur["EL"]]))
            items.append(("F", side_layer, [prev["ER"], prev["QR"], cur["QR"], cur["ER"]]))
            if structure:
                items.append(("F", 33, [prev["EL"], prev["ER"], cur["ER"], cur["EL"]]))
            items.append(("F", 33, [prev["O"], prev["QL"], cur["QL"], cur["O"]]))
            items.append(("F", 33, [prev["O"], prev["QR"], cur["QR"], cur["O"]]))
            stitch(items, prev["left"], cur["left"])
            stitch(items, prev["right"], cur["right"])
        prev = cur
    return items, axis_points


# ---- reading and comparing ------------------------------------------------------------------

def read_case(path):
    sections, fp, md, ap = [], [], [], []
    target = None
    axis = text_size = walls = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            w = line.rstrip("\n").split(" ")
            tag = w[0]
            if tag == "AXIS":
                axis = Axis(*map(float, w[1:7]))
            elif tag == "TEXTSIZE":
                text_size = float(w[1])
            elif tag == "WALLS":
                walls = w[1] == "1"
            elif tag == "SECTION":
                v = w[2:]
                sections.append(dict(name=w[1], p=float(v[0]), kind=int(v[1]), lslope=float(v[2]), rslope=float(v[3]),
                                     lpav=float(v[4]), rpav=float(v[5]), lverge=v[6] == "1", rverge=v[7] == "1",
                                     lwall=v[8] == "1", rwall=v[9] == "1", lwallh=float(v[10]), rwallh=float(v[11]),
                                     clip=int(v[12]), clipL=float(v[13]), clipR=float(v[14]), z0=float(v[15]),
                                     zg=float(v[16])))
            elif tag in ("PROJECT", "GROUND"):
                n = int(w[1])
                pts = [(float(w[2 + 2 * i]), float(w[3 + 2 * i])) for i in range(n)]
                sections[-1]["project" if tag == "PROJECT" else "ground"] = pts
            elif tag == "FOOTPRINT":
                target = fp
            elif tag == "MODEL":
                target = md
            elif tag == "L":
                target.append(("L", int(w[1])) + tuple(map(float, w[2:6])))
            elif tag == "T":
                target.append(("T", int(w[1]), float(w[2]), float(w[3]), float(w[4]), float(w[5]), " ".join(w[6:])))
            elif tag == "F":
                n = int(w[2])
                target.append(("F", int(w[1]), [tuple(map(float, w[3 + 3 * i:6 + 3 * i])) for i in range(n)]))
            elif tag == "A":
                ap.append(tuple(map(float, w[1:4])))
            elif tag == "?":
                raise SystemExit("unexpected item kind " + w[1])
    return axis, text_size, walls, sections, fp, md, ap


def close(a, b):
    return abs(a - b) <= TOL


def compare(name, mine, theirs):
    errors = []
    if len(mine) != len(theirs):
        errors.append("%s: %d items expected, %d drawn" % (name, len(mine), len(theirs)))
    for i, (m, t) in enumerate(zip(mine, theirs)):
        if m[0] != t[0] or m[1] != t[1]:
            errors.append("%s item %d: %s on %d expected, %s on %d drawn" % (name, i, m[0], m[1], t[0], t[1]))
        elif m[0] == "L" and not all(close(a, b) for a, b in zip(m[2:], t[2:])):
            errors.append("%s item %d: line %s expected, %s drawn" % (name, i, m[2:], t[2:]))
        elif m[0] == "T" and (m[6] != t[6] or not all(close(a, b) for a, b in zip(m[2:6], t[2:6]))):
            errors.append("%s item %d: text %s expected, %s drawn" % (name, i, m[2:], t[2:]))
        elif m[0] == "F" and (len(m[2]) != len(t[2]) or
                              not all(close(a, b) for p, q in zip(m[2], t[2]) for a, b in zip(p, q))):
            errors.append("%s item %d: face %s expected, %s drawn" % (name, i, m[2], t[2]))
        if len(errors) > 10:
            break
    return errors


def per_layer(items):
    counts = {}
    for it in items:
        counts[it[1]] = counts.get(it[1], 0) + 1
    return counts


def check(path):
    axis, text_size, walls, sections, fp, md, ap = read_case(path)
    my_fp = footprint(axis, sections, text_size, walls)
    my_md, my_ap = model(axis, sections)
    errors = compare("footprint", my_fp, fp) + compare("model", my_md, md)
    if len(my_ap) != len(ap) or not all(close(a, b) for p, q in zip(my_ap, ap) for a, b in zip(p, q)):
        errors.append("axis points differ")
    # The cases the fixture is meant to hold are really there.
    fpl, mdl = per_layer(my_fp), per_layer(my_md)
    for layer in (14, 7, 16, 13):
        if not fpl.get(layer):
            errors.append("footprint: nothing on layer %d" % layer)
    for layer in (32, 33, 28):
        if not mdl.get(layer):
            errors.append("model: nothing on layer %d" % layer)
    if sum(1 for it in my_fp if it[0] == "T") < 2:
        errors.append("footprint: the wall labels are missing")
    print("%s: footprint %s, model %s" % (os.path.basename(path), sorted(fpl.items()), sorted(mdl.items())))
    return errors


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--filter", default="AxisFootprintOracle.*")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as out:
        env = dict(os.environ, TVX_FOOTPRINT_CASES_OUT=out, QT_QPA_PLATFORM="offscreen")
        run = subprocess.run([args.binary, "--gtest_filter=" + args.filter], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            print(run.stdout)
            return 1
        files = sorted(os.listdir(out))
        if not files:
            print("the test binary wrote no case")
            return 1
        errors = []
        for name in files:
            errors += check(os.path.join(out, name))
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
