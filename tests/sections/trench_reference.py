#!/usr/bin/env python3
"""An independent computation of trench sections and of the quantities of a utility-network axis.

Written from the rules alone; it never runs the program nor reads what the program wrote. For
random trench templates at two sections it works out the trench (bottom level, depth, widths,
the seven layers), the quantity items of each section with their formula texts and the items
averaged over the stretch (3D length where both templates ask for it); for a small network axis
it writes the quantities file and its two export files.

  trench_reference.py make-fixture OUT.json       the fixture (deterministic)
  trench_reference.py expected FIXTURE OUTDIR     trench_expected.txt and the network files
  trench_reference.py check FIXTURE OUTDIR        OUTDIR holds what this reference gives

Numbers are written as the program writes them: ROUND_HALF_UP on the exact binary value.
"""
import json
import math
import os
import random
import sys
from decimal import ROUND_HALF_UP, Decimal

KEYS = ["FLAGESISTENZA", "LARGSCAVO", "INCLINAZSCAVO", "DIAMETROTUBO1", "POSIZ_QUOTA", "HUSURA", "HBINDER", "HBASE",
        "HMISTOCEME", "HFONDAZ", "HSABBIA_SUP", "HSABBIA_INF", "FLAGVOLDIST3D", "FLAGPOZZETTO", "POZZETTO_A",
        "POZZETTO_B", "POZZETTO_Hf", "POZZETTO_TIPO", "POZZETTO_DESCRIZ", "POZZETTO_STRATOTESTA",
        "POZZETTO_STRATOFONDO", "CAP_UM_BITUME", "CAP_USURA", "CAP_BINDER", "CAP_BASE", "CAP_MISTOCEM", "CAP_FONDAZ",
        "CAP_RINTERRO", "CAP_FLAG_COMPENSO", "CAP_LETTOPOSA", "CAP_SCAVO1", "CAP_TAGLIO_PAV", "CAP_TRASP_RIFIUTO",
        "CAP_TUBO", "CAP_POZZETTO1"]
ITEM_CODES = ["CAP_USURA", "CAP_BINDER", "CAP_BASE", "CAP_MISTOCEM", "CAP_FONDAZ", "CAP_RINTERRO", "CAP_LETTOPOSA",
              "CAP_SCAVO1", "CAP_TAGLIO_PAV", "CAP_TRASP_RIFIUTO", "CAP_TUBO", "CAP_POZZETTO1"]
MANHOLE = 12


def fmt(x, n):
    return str(Decimal(x).quantize(Decimal(1).scaleb(-n), rounding=ROUND_HALF_UP))


def f2(x):
    return fmt(x, 2)


def f3(x):
    return fmt(x, 3)


# --- one section ----------------------------------------------------------------------------

def bottom_level(t, P):
    D, hi = t["DIAMETROTUBO1"], t["HSABBIA_INF"]
    ref = t["POSIZ_QUOTA"]
    if ref == 1:
        return P - D / 2.0 - hi
    if ref == 2:
        return P - D - hi
    if ref == 3:
        return P - hi
    return P


def structure(t):
    return (t["HUSURA"] + t["HBINDER"] + t["HBASE"] + t["HMISTOCEME"] + t["HFONDAZ"] + t["HSABBIA_SUP"]
            + t["DIAMETROTUBO1"] + t["HSABBIA_INF"])


def trench(t, G, P):
    """The trench, or None when it is not deep enough for its layers."""
    zf = bottom_level(t, P)
    H = G - zf
    if H < 0.01:
        H = 0.0
    if H - structure(t) < 0.0001:
        return None
    i, Bo = t["INCLINAZSCAVO"], t["LARGSCAVO"]
    bed = zf + t["HSABBIA_INF"]
    manhole_depth = G - (bed - t["POZZETTO_Hf"])
    if manhole_depth < 0.01:
        manhole_depth = 0.0
    pavement = t["HFONDAZ"] + t["HMISTOCEME"] + t["HBASE"] + t["HBINDER"] + t["HUSURA"]
    tops = [t["HSABBIA_INF"] + t["DIAMETROTUBO1"] + t["HSABBIA_SUP"], H - pavement]
    for k in ["HFONDAZ", "HMISTOCEME", "HBASE", "HBINDER"]:
        tops.append(tops[-1] + t[k])
    layers = []
    below = 0.0
    for top in tops:
        layers.append((i * 2.0 * top + Bo, top - below))
        below = top
    Bt = Bo + 2.0 * i * H
    layers.append((Bt, t["HUSURA"]))
    return {"zf": zf, "H": H, "Bo": Bo, "Bt": Bt, "manhole_depth": manhole_depth, "layers": layers}


def mean_width(t, thickness, w):
    if thickness < 0.001 or w < 0.001:
        return 0.0
    return w - thickness * t["INCLINAZSCAVO"]


def width_at_depth(t, d, w):
    if d < 0.001 or w < 0.001:
        return 0.0
    return w - 2.0 * t["INCLINAZSCAVO"] * d


def cut(w):
    return 0.0 if w < 0.01 else w


def items(t, g, pairs, names, levels):
    """[(code, quantity, formula)] for entries 0..m."""
    n = len(pairs)
    m = 12 if n < 2 else n + 11
    out = [["", 0.0, ""]] + [[t[c].strip(), 0.0, "0"] for c in ITEM_CODES] + [[names[k], 0.0, "0"] for k in range(1, n)]
    assert len(out) == m + 1
    f = 100.0 if t["CAP_UM_BITUME"] == 0 else 1.0
    order = {1: (6, f), 2: (5, f), 3: (4, f), 4: (3, 1.0), 5: (2, 1.0), 6: (1, 1.0)}
    for item, (layer, factor) in order.items():
        top_width, thickness = g["layers"][layer]
        w = cut(mean_width(t, thickness, top_width))
        out[item][1] = thickness * factor * w
        out[item][2] = "( " + f2(thickness * factor) + " * " + f2(w) + " )"
    top_width, thickness = g["layers"][0]
    w = cut(mean_width(t, thickness, top_width))
    D = t["DIAMETROTUBO1"]
    out[7][1] = thickness * w - D * (D * math.pi) / 4.0 if w > 0 else 0.0
    out[7][2] = "( " + f2(thickness) + " * " + f2(w) + " - " + fmt(math.pi, 5) + " * " + f2(D) + " * " + f2(D) + " /4  )"
    w = cut((g["Bo"] + g["Bt"]) / 2.0)
    out[8][1] = g["H"] * w
    out[8][2] = "( " + f2(g["H"]) + " * " + f2(w) + " )"
    out[9][1:] = [2.0, "2"]
    q = out[8][1] - (out[6][1] if t["CAP_FLAG_COMPENSO"] else 0.0)
    q = 0.0 if q < 0.01 else q
    out[10][1:] = [q, f2(q)]
    out[11][1:] = [1.0, "1"]
    if t["FLAGPOZZETTO"]:
        out[12][1:] = [1.0, "< " + t["POZZETTO_DESCRIZ"] + " A x B x Hs =" + f2(t["POZZETTO_A"]) + " x  "
                       + f2(t["POZZETTO_B"]) + " x " + f2(g["manhole_depth"]) + "> ( 1 ) "]
    else:
        out[12][1:] = [0.0, ""]
    for k in range(1, n):
        a, b = pairs[k]
        if a < 0 or b < 0 or a >= len(levels) or b >= len(levels):
            continue
        lo, hi = min(levels[a], levels[b]), max(levels[a], levels[b])
        ground = levels[0]
        if ground < lo:
            lo = hi = ground
        d = max(hi - lo, 0.0)
        w = cut(width_at_depth(t, ground - (lo + hi) / 2.0, g["Bt"]))
        out[k + 12][1:] = [d * w, "( " + f2(d) + " * " + f2(w) + " )"]
    return out


def average(a, b, length):
    if not a or not b:
        return []
    out = [["", 0.0, ""] for _ in a]
    for i in range(1, len(a)):
        if i == MANHOLE:
            continue
        bi = b[i] if i < len(b) else ["", 0.0, ""]
        q = (a[i][1] + bi[1]) / 2.0 * length
        if abs(a[i][1]) < 0.001 or abs(bi[1]) < 0.002:
            q = 0.0
        if abs(q) < 0.001:
            out[i] = [a[i][0], 0.0, ""]
        else:
            out[i] = [a[i][0], q, "( " + a[i][2] + " + " + bi[2] + " )/2* " + f2(length)]
    return out


# --- the fixture ----------------------------------------------------------------------------

def r3(x):
    return float(f3(x))


def random_template(rnd):
    t = {"FLAGESISTENZA": 1,
         "LARGSCAVO": r3(rnd.uniform(0.3, 2.0)),
         "INCLINAZSCAVO": r3(rnd.choice([0.0, rnd.uniform(0.0, 1.5)])),
         "DIAMETROTUBO1": r3(rnd.choice([0.0, rnd.uniform(0.05, 1.0)])),
         "POSIZ_QUOTA": rnd.randint(0, 3),
         "FLAGVOLDIST3D": rnd.randint(0, 1), "FLAGPOZZETTO": rnd.randint(0, 1),
         "POZZETTO_A": r3(rnd.uniform(0.5, 3)), "POZZETTO_B": r3(rnd.uniform(0.5, 3)),
         "POZZETTO_Hf": r3(rnd.uniform(0, 2)), "POZZETTO_TIPO": 0,
         "POZZETTO_DESCRIZ": rnd.choice(["", "Pozzetto 60x60", "Camera d'ispezione"]),
         "POZZETTO_STRATOTESTA": rnd.randint(0, 8), "POZZETTO_STRATOFONDO": rnd.randint(0, 9),
         "CAP_UM_BITUME": rnd.randint(0, 1), "CAP_FLAG_COMPENSO": rnd.randint(0, 1)}
    for k in ["HUSURA", "HBINDER", "HBASE", "HMISTOCEME", "HFONDAZ", "HSABBIA_SUP", "HSABBIA_INF"]:
        t[k] = r3(rnd.choice([0.0, rnd.uniform(0.0, 0.4)]))
    for k in KEYS:
        if k.startswith("CAP_") and k not in t:
            t[k] = k[4:].capitalize() + str(rnd.randint(1, 99))
    return t


def random_section(rnd, t, layers):
    G = r3(rnd.uniform(90, 110))
    # Mostly deep enough; now and then too shallow for the layers.
    depth = structure(t) + (rnd.uniform(-0.3, 0.0) if rnd.random() < 0.05 else rnd.uniform(0.0005, 3.0))
    P = G - depth
    levels = [G] + [r3(G + rnd.uniform(-3, 2)) for _ in range(layers - 1)]
    return {"ground": G, "project": P, "levels": levels}


def make_fixture():
    rnd = random.Random(4113)
    cases = []
    for _ in range(200):
        t = random_template(rnd)
        layers = rnd.randint(2, 6)
        n = rnd.randint(0, 5)
        pairs = [[rnd.randint(-1, layers), rnd.randint(-1, layers)] for _ in range(n)]
        names = ["Coppia%d" % k for k in range(n)]
        a = random_section(rnd, t, layers)
        b = random_section(rnd, t, layers)
        cases.append({"template": t, "pairs": pairs, "names": names, "a": a, "b": b,
                      "L": r3(rnd.uniform(0.5, 50)), "secondThreeD": rnd.randint(0, 1)})
    return {"cases": cases, "network": network_fixture()}


def network_fixture():
    base = {k: v for k, v in zip(KEYS, [1, 0.6, 0.2, 0.25, 0, 0.03, 0.07, 0.1, 0.15, 0.2, 0.1, 0.1, 1, 0, 1, 1, 0.8, 0,
                                        "", 0, 1, 0])}
    for k in KEYS:
        if k.startswith("CAP_") and k not in base:
            base[k] = k[4:].capitalize() + "01"
    base["CAP_FLAG_COMPENSO"] = 1
    manhole = dict(base, FLAGPOZZETTO=1, POZZETTO_A=1.2, POZZETTO_B=1.0, POZZETTO_DESCRIZ="Pozzetto 100x120",
                   CAP_POZZETTO1="Pozz01")

    def section(name, p, family, number, ground, project, extra=None, flags=0b11):
        levels = [ground, project, 0.0, 0.0] + [0.0] * 6
        for k, v in (extra or {}).items():
            levels[k] = v
            flags |= 1 << k
        return {"name": name, "progressive": p, "family": family, "template": number, "levels": levels, "flags": flags}

    sections = [
        # Layer 3 has no level at the first section: its pair is struck for the whole run.
        section("P1", 0.0, "SCAVO_RETI", 1, 102.0, 100.0, {2: 101.2}),
        # A manhole; the project drops 1.0 over 10.0: both templates use 3D lengths.
        section("P2", 10.0, "SCAVO_RETI", 2, 102.5, 99.0, {2: 101.0, 3: 102.0}),
        # A manhole 5 mm further: the short stretch gives no line, the manhole still counts.
        section("P3", 10.005, "SCAVO_RETI", 2, 102.5, 99.0, {2: 101.0, 3: 102.0}),
        # Reached by an unchecked stretch.
        section("P4", 30.0, "scavo_reti", 1, 101.8, 99.5, {2: 101.1, 3: 100.0}),
        # A road template: no items, never those of the stretch before.
        section("P5", 40.0, "STANDARD", 1, 101.0, 99.0),
        section("P6", 55.0, "SCAVO_RETI", 3, 101.6, 99.6, {2: 100.9, 3: 100.5}),
    ]
    third = dict(base, FLAGVOLDIST3D=0, INCLINAZSCAVO=0.0, CAP_UM_BITUME=1)
    return {"axis": "FOGNA", "date": "13/12/2026", "layerCount": 4, "initial": 0, "final": 1,
            "pairs": [[0, 1], [2, 0], [3, 1], [1, 7]], "names": ["Sterro", "Terra vegetale", "Roccia", "Oltre"],
            "templates": {"1": base, "2": manhole, "3": third}, "checked": [True, True, False, True, True],
            "sections": sections}


# --- the network axis -----------------------------------------------------------------------

def has_trench(s):
    return s["family"].strip().upper() == "SCAVO_RETI" and s["template"] > 0


def network_files(net):
    layer_count = net["layerCount"]
    pairs = [[a if a < layer_count else -1, b if b < layer_count else -1] for a, b in net["pairs"]]
    names = net["names"]
    levels = [0.0] * layer_count
    quantities = []  # [code, [lines]] in order of first line

    def add(code, line):
        code = code.strip()
        if not code or not line.strip():
            return
        for c, lines in quantities:
            if c == code:
                lines.append(line)
                return
        quantities.append([code, [line]])

    def take_levels(s, strike):
        for p in pairs:
            for j in (0, 1):
                k = p[j]
                if k < 0:
                    continue
                if s["flags"] >> k & 1:
                    levels[k] = s["levels"][k]
                else:
                    levels[k] = 0.0
                    if strike:
                        p[j] = -1

    def section_items(s):
        t = net["templates"][str(s["template"])]
        G, P = s["levels"][net["initial"]], s["levels"][net["final"]]
        g = trench(t, G, P)
        assert g is not None, s["name"]
        return t, P, items(t, g, pairs, names, levels)

    secs = net["sections"]
    for n in range(1, len(secs)):
        if not net["checked"][n - 1]:
            continue
        s1, s2 = secs[n - 1], secs[n]
        L = s2["progressive"] - s1["progressive"]
        if L <= 0.01:
            continue
        a, b, three_d, dz = [], [], False, 0.0
        if has_trench(s1):
            take_levels(s1, True)
            t1, f1, a = section_items(s1)
            three_d = bool(t1["FLAGVOLDIST3D"])
            dz = -f1
        if has_trench(s2):
            take_levels(s2, True)
            t2, f2_, b = section_items(s2)
            dz += f2_
            three_d = three_d and bool(t2["FLAGVOLDIST3D"])
        else:
            three_d = False
        length = math.sqrt(L * L + dz * dz) if three_d else L
        J = "< Tratto " + s1["name"] + " Prog. " + f3(s1["progressive"]) + " ml. - " + s2["name"] + " Prog. " + \
            f3(s2["progressive"]) + " ml. > "
        for code, _, formula in average(a, b, length)[1:]:
            if formula.strip():
                add(code, J + formula)
    for s in secs:
        if not has_trench(s):
            continue
        take_levels(s, False)
        _, _, its = section_items(s)
        code, _, formula = its[MANHOLE]
        if formula.strip():
            add(code, "< Picchetto " + s["name"] + " Prog. " + f3(s["progressive"]) + " ml. - >" + formula)

    computi, exp, imp = [], [], []
    for code, lines in quantities:
        computi += ["[" + code + "]", "QUANTITA="] + lines + [""]
        exp += [". " + code + " 1 1 " + net["date"]] + lines + [""]
        imp += [".|" + code + "|1|1|" + net["date"]] + lines + [""]
    enc = lambda ls: "".join(l + "\r\n" for l in ls).encode("cp1252")
    return {"network.COMPUTI": enc(computi), "network_Exp_c.txt": enc(exp), "network_FOGNA.IMPORTLBK": enc(imp)}


# --- expected results -----------------------------------------------------------------------

def qty(x):
    return repr(float(x))


def expected(fixture):
    out = []
    for n, c in enumerate(fixture["cases"]):
        t = c["template"]
        out.append("case %d" % n)
        sides = []
        for side in ("a", "b"):
            s = c[side]
            g = trench(t, s["ground"], s["project"])
            if g is None:
                out.append(side + " insufficient")
                sides.append(None)
                continue
            out.append("%s geometry %s %s %s %s %s" % (side, qty(g["zf"]), qty(g["H"]), qty(g["Bt"]), qty(g["manhole_depth"]),
                                                       " ".join(qty(w) + "/" + qty(h) for w, h in g["layers"])))
            its = items(t, g, c["pairs"], c["names"], s["levels"])
            sides.append(its)
            for i, (code, q, formula) in enumerate(its):
                out.append("%s %d|%s|%s|%s" % (side, i, code, qty(q), formula))
        if sides[0] is None or sides[1] is None:
            continue
        three_d = t["FLAGVOLDIST3D"] and c["secondThreeD"]
        dz = c["b"]["project"] - c["a"]["project"]
        length = math.sqrt(c["L"] ** 2 + dz * dz) if three_d else c["L"]
        out.append("length " + qty(length))
        for i, (code, q, formula) in enumerate(average(sides[0], sides[1], length)):
            out.append("avg %d|%s|%s|%s" % (i, code, qty(q), formula))
    files = {"trench_expected.txt": "".join(l + "\n" for l in out).encode("utf-8")}
    files.update(network_files(fixture["network"]))
    return files


def main(argv):
    if len(argv) == 3 and argv[1] == "make-fixture":
        with open(argv[2], "w", encoding="utf-8") as f:
            json.dump(make_fixture(), f, indent=1, ensure_ascii=False)
            f.write("\n")
        return 0
    if len(argv) == 4 and argv[1] in ("expected", "check"):
        with open(argv[2], encoding="utf-8") as f:
            fixture = json.load(f)
        files = expected(fixture)
        bad = 0
        for name, data in files.items():
            path = os.path.join(argv[3], name)
            if argv[1] == "expected":
                with open(path, "wb") as f:
                    f.write(data)
            else:
                with open(path, "rb") as f:
                    if f.read() != data:
                        print("differs from the reference:", path)
                        bad += 1
        return 1 if bad else 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
