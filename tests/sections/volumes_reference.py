#!/usr/bin/env python3
"""An independent computation of the earthwork volumes of an axis by average end areas.

Written from the rules of the computation alone; it never runs the program nor reads what the
program wrote. It reads a fixture of sections (JSON), works out the difference profile of each
section (ground minus project, each layer completed with the other's breakpoints and their
crossings), the pair areas, the matched elementary areas with the passage point, the stretch
and axis totals and every line of the quantities file, and writes them as the expected results
that the program's volumes test compares itself against.

  volumes_reference.py make-fixture OUT.json      the fixture (deterministic)
  volumes_reference.py expected FIXTURE OUT       the expected results
  volumes_reference.py check FIXTURE EXPECTED     EXPECTED is what this reference gives, and the
                                                  areas of every section agree with shapely

Numbers are written as the program writes them: ROUND_HALF_UP on the exact binary value.
"""
import json
import random
import sys
from decimal import ROUND_HALF_UP, Decimal

ZERO = 1e-10
END_SNAP = 0.01


def f3(x):
    return str(Decimal(x).quantize(Decimal("0.001"), rounding=ROUND_HALF_UP))


def round3(x):
    return float(f3(x))


def sign_mm(x):
    if abs(x) < 0.001:
        return 0
    return 1 if x > 0 else -1


# --- profiles: sorted lists of [x, z], no two offsets within 1e-10 -----------------------------

def add_point(profile, x, z):
    for px, _ in profile:
        if abs(px - x) < ZERO:
            return
    profile.append([x, z])
    profile.sort(key=lambda p: p[0])


def elevation_at(profile, x):
    """The level at x, or None outside (the end points answer within 0.01 beyond the ends)."""
    n = len(profile)
    if n == 0:
        return None
    if n == 1:
        return profile[0][1] if abs(profile[0][0] - x) <= END_SNAP else None
    for i in range(n - 1):
        (x1, z1), (x2, z2) = profile[i], profile[i + 1]
        if x1 - ZERO <= x <= x2 + ZERO:
            length = x2 - x1
            if abs(length) < ZERO:
                length = 1.0
            return z1 + (x - x1) * (z2 - z1) / length
    if abs(profile[0][0] - x) < END_SNAP:
        return profile[0][1]
    if abs(profile[-1][0] - x) < END_SNAP:
        return profile[-1][1]
    return None


def add_breakpoints_within(source, target):
    for x, _ in list(source):
        z = elevation_at(target, x)
        if z is not None:
            add_point(target, x, z)


def merge(first, second):
    """first and second, each completed with the other's breakpoints and their crossings."""
    q = [list(p) for p in first]
    p = [list(v) for v in second]
    add_breakpoints_within(p, q)
    for i in range(len(q) - 1):
        (xi, zi), (xj, zj) = q[i], q[i + 1]
        pa = elevation_at(p, xi)
        pb = elevation_at(p, xj)
        if pa is None or pb is None:
            continue
        da = pa - zi
        db = pb - zj
        if da * db >= 0.001:
            continue
        c = db - da
        dx = xj - xi
        if abs(dx) < 1e-5 or abs(c) < 0.001:
            continue
        x = xi - da / (c / dx)
        z = elevation_at(p, x)
        if z is None:
            continue
        add_point(p, x, z)
    add_breakpoints_within(p, q)
    return q, p


def difference(l1, l2):
    out = []
    for x, z in l1:
        w = elevation_at(l2, x)
        if w is not None:
            add_point(out, x, z - w)
    return out


def trapezoid(profile, i):
    """Signed area of stretch i..i+1 (0-based); 0 below 0.001."""
    (x1, z1), (x2, z2) = profile[i], profile[i + 1]
    area = (z1 + z2) * (x2 - x1) / 2.0
    return area if abs(area) >= 0.001 else 0.0


def pair_areas(layers, a, b):
    q, p = merge(layers[a], layers[b])
    d = difference(q, p)
    cut = fill = 0.0
    for i in range(len(d) - 1):
        area = trapezoid(d, i)
        if area == 0.0:
            continue
        if area > 0.0:
            cut += area
        else:
            fill += area
    return cut, fill


def ground_minus_project(layers):
    q, p = merge(layers[0], layers[1])
    return difference(q, p)


def match(a, b):
    """Each profile gets the other's offsets, at its own level there (0 outside it)."""
    def add_offsets(source, target):
        before = [list(v) for v in target]
        for x, _ in source:
            z = elevation_at(before, x)
            add_point(target, x, 0.0 if z is None else z)
    add_offsets(a, b)
    add_offsets(b, a)
    return len(a) == len(b)


# --- the computation ----------------------------------------------------------------------------

def separated(layer):
    """A layer as read from the sections file: an offset within 1 mm of the one before it is
    moved to 0.01 mm past it."""
    out = []
    previous = -1e300
    for x, z in layer:
        if abs(x - previous) < 0.001:
            x = previous + 1e-5
        previous = x
        out.append([x, z])
    return out


def compute(fx):
    sections = fx["sections"]
    pairs = fx["pairs"]
    kind = fx["kind"]
    unchecked = set(fx["unchecked"])
    npairs = len(pairs)

    def read(s):
        layers = [separated(layer) for layer in s["layers"]]
        for layer in layers:
            layer.sort(key=lambda p: p[0])
        areas = [pair_areas(layers, a, b) for _, a, b in pairs] if npairs >= 2 else []
        return {"name": s["name"], "prog": s["prog"], "road": s.get("road"), "areas": areas,
                "profile": ground_minus_project(layers)}

    computi = {}  # code -> lines, in first-seen order (dicts keep it)

    def add_line(code, line):
        computi.setdefault(code, []).append(line)

    C = F = 0.0
    stretches = []
    prog_cut = [0.0] * (npairs + 1)
    prog_fill = [0.0] * (npairs + 1)
    for n in range(1, len(sections)):
        s1 = read(sections[n - 1])
        s2 = read(sections[n])
        p1, p2 = f3(s1["prog"]), f3(s2["prog"])
        J = "< Tratto " + s1["name"] + " Prog. " + p1 + " ml. - " + s2["name"] + " Prog. " + p2 + " ml. > "
        L = s2["prog"] - s1["prog"]
        C0, F0 = C, F
        r1, r2 = s1["road"], s2["road"]
        structure = bool(r1 and r2 and r1["exists"] and r2["exists"] and (r1["kind"] in (5, 6) or r2["kind"] in (5, 6)))
        computed = n not in unchecked and not structure
        if computed:
            a = [list(v) for v in s1["profile"]]
            b = [list(v) for v in s2["profile"]]
            if not match(a, b):
                raise SystemExit("profiles not matched at stretch %d" % n)
            for i in range(len(a) - 1):
                P = trapezoid(a, i)
                Q = trapezoid(b, i)
                sP, sQ = sign_mm(P), sign_mm(Q)
                R = S = U = V = 0.0
                if sP * sQ < 0:
                    if L >= 0.001:
                        W = P * (-L / (Q - P))
                        if sP == 1:
                            R, S, V, U = P / 2.0, Q / 2.0, W, L - W
                        else:
                            R, S, U, V = Q / 2.0, P / 2.0, W, L - W
                elif sP + sQ < 0:
                    V, U, S = 0.0, L, (P + Q) / 2.0
                else:
                    V, U, R = L, 0.0, (P + Q) / 2.0
                if abs(R) + abs(S) <= 0.001:
                    continue
                C += R * V
                F += -S * U
        if kind == 0:
            add_line("Scavo1", J + f3(C - C0))
            add_line("Rilev1", J + f3(F - F0))
        stretches.append((C - C0, F - F0))
        for k in range(2, npairs + 1):
            name = pairs[k - 1][0]
            c1, fl1 = s1["areas"][k - 1] if computed else (0.0, 0.0)
            c2, fl2 = s2["areas"][k - 1] if computed else (0.0, 0.0)
            if c1 + c2 > 0.001 or prog_cut[k] > 0.001:
                partial = round3(L) * (round3(c1) + round3(c2)) / 2.0
                prog_cut[k] += partial
                add_line(name, J + "(" + f3(c1) + " + " + f3(c2) + " ) / 2 * " + f3(L))
            if abs(fl1) + abs(fl2) > 0.001 or prog_fill[k] > 0.001:
                partial = round3(L) * abs(round3(fl1) + round3(fl2)) / 2.0
                prog_fill[k] += partial
                add_line("Ril_" + name, J + "(" + f3(abs(fl1)) + " + " + f3(abs(fl2)) + " ) / 2 * " + f3(L))
    return C, F, stretches, computi, prog_cut, prog_fill


def expected_lines(fx):
    C, F, stretches, computi, prog_cut, prog_fill = compute(fx)
    out = ["C " + f3(C), "F " + f3(F)]
    for n, (c, f) in enumerate(stretches, 1):
        out.append("STRETCH %d %s %s" % (n, f3(c), f3(f)))
    for k in range(2, len(fx["pairs"]) + 1):
        out.append("PAIR %s %s %s" % (fx["pairs"][k - 1][0], f3(prog_cut[k]), f3(prog_fill[k])))
    out.append("COMPUTI")
    for code, lines in computi.items():
        out.append("[" + code + "]")
        out.append("QUANTITA=")
        out.extend(lines)
        out.append("")
    return out


# --- shapely: each section's cut + |fill| is the area between ground and project ----------------

def shapely_check(fx):
    from shapely.geometry import LineString
    from shapely.ops import polygonize, unary_union
    faults = []
    for s in fx["sections"]:
        layers = [sorted(layer) for layer in s["layers"]]
        ground, project = layers[0], layers[1]
        d = ground_minus_project(layers)
        areas = [trapezoid(d, i) for i in range(len(d) - 1)]
        ours = sum(abs(a) for a in areas)
        if len(ground) < 2 or len(project) < 2:
            expected = 0.0
        else:
            x0 = max(ground[0][0], project[0][0])
            x1 = min(ground[-1][0], project[-1][0])
            if x1 <= x0:
                expected = 0.0
            else:
                def clipped(line):
                    pts = [(x0, elevation_at(line, x0))] + [tuple(p) for p in line if x0 < p[0] < x1]
                    return pts + [(x1, elevation_at(line, x1))]
                g, p = clipped(ground), clipped(project)
                edges = [LineString(g), LineString(p), LineString([g[0], p[0]]), LineString([g[-1], p[-1]])]
                expected = sum(poly.area for poly in polygonize(unary_union(edges)))
        if abs(ours - expected) > 0.001 * max(1, len(areas)) + 1e-9:
            faults.append("%s: areas %.6f, shapely %.6f" % (s["name"], ours, expected))
    return faults


# --- the fixture -----------------------------------------------------------------------------

def make_fixture():
    rnd = random.Random(20261213)
    r3 = lambda v: float("%.3f" % v)
    sections = []
    prog = 0.0
    count = 320
    for n in range(count):
        if n:
            prog += rnd.choice([20.0, 20.0, 12.5, 25.0, 7.25])
        # Stretches in cut, in fill, mixed across the platform, and switching between sections.
        if n < 80:
            lift = 1.0 + 2.0 * rnd.random()
            tilt = 0.0
        elif n < 160:
            lift = -1.0 - 2.0 * rnd.random()
            tilt = 0.0
        elif n < 240:
            lift = 0.5 * rnd.uniform(-1, 1)
            tilt = 0.2 + 0.1 * rnd.random()
        else:
            lift = (1.5 if n % 2 else -1.5) + rnd.uniform(-0.3, 0.3)
            tilt = 0.05 * rnd.uniform(-1, 1)
        datum = 100.0 + 0.01 * prog
        xs = sorted({r3(rnd.uniform(-18, 18)) for _ in range(rnd.randint(6, 12))} | {-20.0, 20.0})
        ground = [[x, r3(datum + lift + tilt * x + 0.2 * rnd.uniform(-1, 1))] for x in xs]
        half = r3(rnd.choice([8.0, 9.5, 10.0, 12.0]))
        project = [[-half, r3(datum - 0.02 * half)], [r3(-half + 0.5), r3(datum - 0.015 * half)], [0.0, r3(datum)],
                   [r3(half - 0.5), r3(datum - 0.015 * half)], [half, r3(datum - 0.02 * half)]]
        strip = [[x, r3(z - 0.3)] for x, z in ground]
        pavement = [[x, r3(z - 0.5)] for x, z in project]
        deep = [[x, r3(z - 0.3 + 0.6 * rnd.uniform(-1, 1))] for x, z in ground]
        if n == 37:
            project = []  # a section without project: zero elevations against its neighbours
        s = {"name": "S%d" % (n + 1), "prog": r3(prog), "layers": [ground, project, strip, pavement, deep]}
        if n in (200, 201):
            s["road"] = {"exists": 1, "kind": 5 if n == 200 else 1}
        sections.append(s)
    return {
        "axis": "ASSE1",
        "kind": 0,
        "layers": ["TERRENO", "PROGETTO", "SCOTICO", "PAVIMENTO", "FONDO"],
        "pairs": [["TP", 0, 1], ["SCOTICO", 0, 2], ["PACCHETTO", 1, 3], ["FONDO", 2, 4]],
        "unchecked": [100],
        "sections": sections,
    }


def main(argv):
    if len(argv) == 3 and argv[1] == "make-fixture":
        with open(argv[2], "w", encoding="utf-8") as f:
            json.dump(make_fixture(), f, indent=None, separators=(",", ":"))
            f.write("\n")
        return 0
    if len(argv) == 4 and argv[1] in ("expected", "check"):
        with open(argv[2], encoding="utf-8") as f:
            fx = json.load(f)
        lines = expected_lines(fx)
        if argv[1] == "expected":
            with open(argv[3], "w", encoding="utf-8", newline="\n") as f:
                f.write("\n".join(lines) + "\n")
            return 0
        with open(argv[3], encoding="utf-8") as f:
            stored = f.read().split("\n")[:-1]
        faults = []
        if stored != lines:
            for i, (a, b) in enumerate(zip(stored, lines)):
                if a != b:
                    faults.append("line %d: stored %r, reference %r" % (i + 1, a, b))
                    break
            if len(stored) != len(lines):
                faults.append("stored %d lines, reference %d" % (len(stored), len(lines)))
        faults += shapely_check(fx)
        for fault in faults[:20]:
            print(fault)
        return 1 if faults else 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
