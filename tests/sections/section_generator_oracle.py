#!/usr/bin/env python3
"""Independent check of the section generator.

The test binary (filter SectionGeneratorOracle.*) writes one file per case into the folder named
by TVX_GENERATOR_CASES_OUT: the inputs (ground, template values, axis level, road data) and what
the program produced (points, kind, report, road data, wall records, backfill outlines). This
script works every case out again from the generator's rules alone, with crossings of its own,
and compares: points and values to 1e-9, the report byte for byte. With shapely at hand it also
checks that the line never crosses itself, that its ends lie on the ground unless the report says
why, and that the backfill area is the outline's polygon area.
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile

CRLF = "\r\n"


# ---- the ground profile ---------------------------------------------------------------------

def elevation_at(pts, x):
    if not pts:
        return None
    for (x1, z1), (x2, z2) in zip(pts, pts[1:]):
        if x1 - 1e-10 <= x <= x2 + 1e-10:
            if x2 - x1 <= 1e-10:
                return z1
            return z1 + (z2 - z1) * (x - x1) / (x2 - x1)
    if abs(x - pts[0][0]) <= 0.01:
        return pts[0][1]
    if abs(x - pts[-1][0]) <= 0.01:
        return pts[-1][1]
    return None


def projection(a, b, p):
    dx, dz = b[0] - a[0], b[1] - a[1]
    l2 = dx * dx + dz * dz
    if l2 < 1e-20:
        return 0.0
    return ((p[0] - a[0]) * dx + (p[1] - a[1]) * dz) / l2


def intersect_line(pts, a, b):
    """(result, point): 0 a crossing ahead of a, 1 a substitute, -1 nothing."""
    if math.hypot(b[0] - a[0], b[1] - a[1]) < 1e-10 or len(pts) < 2:
        return -1, None
    for p, q in zip(pts, pts[1:]):
        # p + s (q - p) = a + r (b - a)
        d1 = (q[0] - p[0], q[1] - p[1])
        d2 = (b[0] - a[0], b[1] - a[1])
        det = d1[0] * (-d2[1]) - d1[1] * (-d2[0])
        if abs(det) < 1e-15:
            continue
        rx, rz = a[0] - p[0], a[1] - p[1]
        s = (rx * (-d2[1]) - rz * (-d2[0])) / det
        if not (s > -1e-10 and s < 1.0000000001):
            continue
        c = (p[0] + s * d1[0], p[1] + s * d1[1])
        if projection(a, b, c) > -1e-6:
            return 0, c
    if abs(b[0] - a[0]) > 0.0001:
        for end in (pts[0][0], pts[-1][0]):
            u = (end - a[0]) / (b[0] - a[0])
            if u >= 0:
                return 1, (end, a[1] + u * (b[1] - a[1]))
    z = elevation_at(pts, a[0])
    if z is not None:
        return 1, (a[0], z)
    return -1, None


def intersect_polyline(pts, poly, n):
    """Meets poly[0..n] with the ground; the crossing replaces the end of the stretch that met
    it. Returns (result, index)."""
    if n < 1:
        return -1, 1
    if n > 1:
        for i in range(n):
            r, c = intersect_line(pts, poly[i], poly[i + 1])
            if r != 0:
                continue
            s = projection(poly[i], poly[i + 1], c)
            if (s > -1e-10 and s < 1.0000000001) or i == n - 1:
                poly[i + 1] = c
                return 0, i + 1
    r, c = intersect_line(pts, poly[0], poly[1])
    if c is not None:
        poly[1] = c
    return r, 1


def shoelace(outline):
    s = 0.0
    for (x1, y1), (x2, y2) in zip(outline, outline[1:] + outline[:1]):
        s += x1 * y2 - x2 * y1
    return abs(s) / 2.0


# ---- the generator ------------------------------------------------------------------------

class Generator:
    def __init__(self, tpl, ground, level, road):
        self.t = dict(tpl)
        self.ground = ground
        self.level = level
        self.road = dict(road)
        self.line = {}  # offset -> elevation, duplicates within 1e-10 rejected
        self.report = ""
        self.wall = {"LeftExists": 0, "RightExists": 0, "LeftWallType": 1, "RightWallType": 1}
        self.backfill = {0: [], 1: []}  # left, right

    # values
    def v(self, key):
        return self.t[key]

    def pick(self, side, left_key, right_key):
        return self.v(left_key if side == 1 else right_key)

    def line_points(self):
        return sorted(self.line.items())

    def add(self, side, z, u):
        x = -u if side == 1 else u
        for k in self.line:
            if abs(k - x) <= 1e-10:
                return
        self.line[x] = z

    def say(self, text):
        self.report += text + CRLF

    def sidewalk(self, side):
        a = self.pick(side, "MARCIAPIEDESX@", "MARCIAPIEDEDX@")
        if a > 0.01 and self.pick(side, "MARC_CUNETTA_FLAGSX", "MARC_CUNETTA_FLAGDX"):
            a += self.v("MARC_CUNETTA_B")
        return a

    def median(self):
        return self.v("SPARTITRAFFICO@") / 2.0

    def l0(self):
        return self.level - self.v("HMARCSPARTIT@") if self.median() > 0.01 else self.level

    def widening(self, side):
        return self.road["LeftWidening"] if side == 1 else self.road["RightWidening"]

    def edge(self, side):
        return (self.pick(side, "CARREGGIATASX", "CARREGGIATADX") + self.pick(side, "BANCHINASX@", "BANCHINADX@")
                + self.sidewalk(side) + self.widening(side) + self.median())

    def surface(self, side, x):
        d = abs(x)
        m = self.median()
        if m > d:
            return self.l0()
        if not self.v("FLAGMARCPEND@") and d > self.edge(side) - self.sidewalk(side):
            d = self.edge(side) - self.sidewalk(side)
        if not self.road["Exists"]:
            return self.l0()
        cf = self.road["LeftCrossfall"] if side == 1 else self.road["RightCrossfall"]
        return self.l0() + abs(d - m) * cf

    def has_sidewalk(self, side):
        return self.pick(side, "MARCIAPIEDESX@", "MARCIAPIEDEDX@") > 0.01

    def sidewalk_height(self, side):
        return self.pick(side, "HMARCIAPIEDESX@", "HMARCIAPIEDEDX@") if self.has_sidewalk(side) else 0.0

    def signed(self, side, u):
        return -u if side == 1 else u

    def rkey(self, side, name):
        return ("Left" if side == 1 else "Right") + name

    # one run
    def run(self):
        self.report = ""
        self.line = {}
        kind = self.classify()
        self.road["SectionKind"] = kind
        if not self.v("FLAG_ALLCURVA"):
            self.road["LeftWidening"] = self.road["RightWidening"] = 0.0
        ok = self.by_kind(kind)
        if not ok:
            self.road["SectionKind"] = 0
        return ok

    def classify(self):
        if self.ground is None:
            self.report = "Strato terreno non definito" + CRLF
            return 0
        self.report = ""
        mr, ml = self.v("FLAG_MARGINEDX"), self.v("FLAG_MARGINESX")
        d = {0: 1.0, 1: 1.0}
        short = False
        for side, on, text in ((0, mr, "Fascia terreno a destra della sezione insufficiente"),
                               (1, ml, "Fascia terreno a sinistra della sezione insufficiente")):
            if not on:
                continue
            w = self.v("LARGCUNETTARIL@") if self.pick(side, "FLAGCUNETTARILSX@", "FLAGCUNETTARILDX@") else 0.0
            x = self.edge(side) + self.pick(side, "ARGINELLOSX@", "ARGINELLODX@") + w
            zg = elevation_at(self.ground, self.signed(side, x))
            if zg is None:
                self.say(text)
                short = True
                continue
            d[side] = self.surface(side, self.edge(side)) - zg + self.sidewalk_height(side)
        if short:
            return 0
        dl, dr = d[1], d[0]
        kind = 1 if dl >= 0 and dr >= 0 else 2 if dl >= 0 else 3 if dr >= 0 else 4
        if ml and mr:
            if self.v("QUOTAVIADOTTOMINIMA") <= dl or self.v("QUOTAVIADOTTOMINIMA") <= dr:
                kind = 5
            if dl <= -self.v("QUOTAGALLERIAMINIMA") or dr <= -self.v("QUOTAGALLERIAMINIMA"):
                kind = 6
        return kind

    def by_kind(self, kind):
        self.road["LeftVerge"] = self.v("FLAG_MARGINESX")
        self.road["RightVerge"] = self.v("FLAG_MARGINEDX")
        self.road["LeftWall"] = self.road["RightWall"] = 0
        self.road["LeftWallCutExcavation"] = self.road["RightWallCutExcavation"] = 0.0
        if kind == 0:
            return False
        if kind in (1, 2, 3, 4):
            right_cut = kind in (2, 4)
            left_cut = kind in (3, 4)
            ok = self.cut(0) if right_cut else self.fill(0)
            if ok:
                ok = self.cut(1) if left_cut else self.fill(1)
        elif kind in (5, 6):
            ok = self.structure(kind == 6)
        else:
            ok = False
        self.wall_records(kind)
        return ok

    def platform(self, side):
        box = self.v("HCASSON@")
        m = self.median()
        hf = self.pick(side, "HFONDOMARCIAPIEDESX@", "HFONDOMARCIAPIEDEDX@") if self.has_sidewalk(side) else 0.0
        if m > 0.01:
            z = self.l0() - self.v("HCASSONSPARTIT@")
            self.add(side, z, 0.0)
            self.add(side, z, m)
            self.add(side, self.l0() - box, m + 1e-5)
            u = m
        else:
            self.add(side, self.l0() - box, 0.0)
            u = 0.0
        u += self.pick(side, "CARREGGIATASX", "CARREGGIATADX") + self.widening(side)
        self.add(side, self.surface(side, u) - box, u)
        u += self.pick(side, "BANCHINASX@", "BANCHINADX@")
        z = self.surface(side, u) - box
        self.add(side, z, u)
        if hf > 0.01:
            self.add(side, z + hf, u + 1e-5)
        u += self.sidewalk(side)
        z = self.surface(side, u) - box
        self.road[self.rkey(side, "PavementWidth")] = u
        self.add(side, z + hf, u)

    def meet(self, side, poly, n):
        signed = [(self.signed(side, x), z) for x, z in poly]
        r, k = intersect_polyline(self.ground, signed, n)
        return r, k, [(abs(x), z) for x, z in signed]

    def fill(self, side):
        left = side == 1
        self.say("GENERAZIONE RILEVATO :")
        if self.v("SCARPARILEVATOSX@") <= 1e-6:
            self.say("Pend. scarpata Sx rilevato errata")
            return False
        if self.v("SCARPARILEVATODX@") <= 1e-6:
            self.say("Pend. scarpata Dx rilevato errata")
            return False
        t = self.pick(side, "SCARPARILEVATOSX@", "SCARPARILEVATODX@")
        crit = int(self.pick(side, "CRITERIORILEVATOSX@", "CRITERIORILEVATODX@"))
        margin = self.pick(side, "FLAG_MARGINESX", "FLAG_MARGINEDX")
        B = h = D = 0.0
        if margin and self.pick(side, "FLAGCUNETTARILSX@", "FLAGCUNETTARILDX@") and self.v("LARGCUNETTARIL@") > 0.01:
            B, h = self.v("LARGCUNETTARIL@"), self.v("SPESSCUNETTARIL@")
            D = self.v("PENDCUNETTARIL@") * B + h
        self.platform(side)
        e = self.edge(side)
        u = e + 1e-5
        zt = self.surface(side, e) + self.sidewalk_height(side)
        self.add(side, zt - h, u)
        if not margin:
            self.road[self.rkey(side, "SlopeEdge")] = u
            return True
        if D > 0.01:
            u += B
            self.add(side, zt - D, u)
            self.add(side, zt, u + 1e-10)
        u += self.pick(side, "ARGINELLOSX@", "ARGINELLODX@")
        self.add(side, zt, u)
        self.road[self.rkey(side, "SlopeEdge")] = u
        P = [(u, zt), (u + 3.0, zt - 3.0 * t)]
        n = 1
        Hc, Bc = self.v("HBANCARILEVATO@"), self.v("LBANCARILEVATO@")
        if self.pick(side, "FLAGBANCARILEVATOSX@", "FLAGBANCARILEVATODX@") and Bc > 0.01 and Hc > 0.01 and t > 0.001:
            n = 20
            P = [(u, zt)]
            for _ in range(10):
                x, z = P[-1]
                P.append((x + Hc / t, z - Hc))
                P.append((x + Hc / t + Bc, z - Hc))
        r, k, P = self.meet(side, P, n)
        if r == -1:
            self.say("Fascia sinistra terreno troppo stretta" if left else "Fascia destra terreno troppo stretta")
            return False
        if r == 1:
            self.say("La scarpa sinistra non interseca il terreno" if left else "La scarpa destra non interseca il terreno")
        wall = False
        if t > 1e-6 and k == 1:
            h0 = P[0][1] - P[1][1]
            hmax = self.pick(side, "HMAXRILEVATOSX@", "HMAXRILEVATODX@")
            if crit == 1 and h0 > hmax * t:
                P[1] = (P[0][0] + hmax, P[0][1] - hmax * t)
                wall = True
            elif crit == 2 and h0 > hmax:
                P[1] = (P[0][0] + (h0 - hmax) / t, P[0][1] - (h0 - hmax))
                wall = True
        if wall:
            zg = elevation_at(self.ground, self.signed(side, P[1][0]))
            if zg is None:
                self.say("Scavo verticale muro : Fascia terreno insufficiente ")
                return False
            P[2:] = [(P[1][0] + 1e-5, zg)]
            k = 2
            height = self.v("HTMURO") + (P[1][1] - zg)
            self.road[self.rkey(side, "WallHeight")] = height
            self.road[self.rkey(side, "WallLevel")] = zg - self.v("HTMURO")
            self.road[self.rkey(side, "WallOffset")] = (P[1][0] + self.v("RILMUROTESTA@")
                                                       + self.v("RILCPENDESTRMURO@@") * height
                                                       + self.v("RILlARGDRENO") + self.v("RILBSCARPAMURO@"))
            self.road[self.rkey(side, "Wall")] = 1
        P = P[:k + 1]
        if not wall and self.pick(side, "FLAGFOSSORILEVSX@", "FLAGFOSSORILEVDX@"):
            b1, b2, p1, p2 = (self.v(x) for x in ("RILEVFOSSOB1@", "RILEVFOSSOB2@", "RILEVFOSSOP1@", "RILEVFOSSOP2@"))
            q1 = (P[k][0] + b1, P[k][1] - b1 * p1)
            q2 = (q1[0] + b2, q1[1])
            q3 = (q2[0] + 1.0, q2[1] + p2)
            r, c = intersect_line(self.ground, (self.signed(side, q2[0]), q2[1]), (self.signed(side, q3[0]), q3[1]))
            if r == 0:
                P += [q1, q2, (abs(c[0]), c[1])]
            else:
                self.say("Fosso con dimensioni / pendenze non congruenti")
        for x, z in P[1:]:
            self.add(side, z, x)
        return True

    def cut_slope(self, side, u, z):
        left = side == 1
        t = self.pick(side, "SCARPATRINCEASX@", "SCARPATRINCEADX@")
        P = [(u, z), (u + 3.0, z + 3.0 * t)]
        n = 1
        Hc, Bc = self.v("HBANCATRINCEA@"), self.v("LBANCATRINCEA@")
        if self.pick(side, "FLAGBANCATRINCEASX@", "FLAGBANCATRINCEADX@") and Bc > 0.01 and Hc > 0.01 and t > 0.001:
            n = 20
            P = [(u, z)]
            for _ in range(10):
                x, y = P[-1]
                P.append((x + Hc / t, y + Hc))
                P.append((x + Hc / t + Bc, y + Hc))
        r, k, P = self.meet(side, P, n)
        if r == -1:
            self.say("Fascia sinistra terreno troppo stretta" if left else "Fascia destra terreno troppo stretta")
        elif r == 1:
            self.say("La scarpa sinistra non interseca il terreno" if left else "La scarpa destra non interseca il terreno")
        return r, P[:k + 1]

    def cut(self, side):
        left = side == 1
        self.say("GENERAZIONE TRINCEA :")
        if self.v("SCARPATRINCEASX@") < 1e-6:
            self.say("Pend. scarpata Sx trincea errata")
            return False
        if self.v("SCARPATRINCEADX@") < 1e-6:
            self.say("Pend. scarpata DSx trincea errata")
            return False
        hmax = self.pick(side, "HMAXTRINCEASX@", "HMAXTRINCEADX@")
        crit = int(self.pick(side, "CRITERIOTRINCEASX@", "CRITERIOTRINCEADX@"))
        self.platform(side)
        e = self.edge(side)
        zb = self.surface(side, e) - self.v("HCASSON@")
        u = e
        if self.v("HCUNETTA@") > 0.01:
            hf = self.v("HFCUNETTA@") if self.v("HFCUNETTA@") > 0.01 else 0.0
            if hf > 0:
                self.add(side, zb + hf, u + 1e-5)
            W = self.v("SCUNETTA@") + self.v("B1CUNETTA@") + self.v("B2CUNETTA@") + self.v("B3CUNETTA@")
            if self.v("B2CUNETTA@") > 0.01:
                W += self.v("SCUNETTA@")
            u += W
            self.add(side, zb + hf, u)
        z0 = zb + self.v("HFCUNETTA@") if self.v("HFCUNETTA@") > 0.01 else zb
        zs = self.surface(side, e) + self.sidewalk_height(side) + self.v("HSTESTACUNETTA@")
        self.road[self.rkey(side, "SlopeEdge")] = u
        met, P = self.cut_slope(side, u, zs)
        P0 = P[0]
        wall = False
        share = None
        if crit == 1:
            share = self.pick(side, "RAPPHMUROSX@", "RAPPHMURODX@") / 100.0
            if share > 0.95:
                share = 1.0
            if met != -1:
                f = P[-1][0] - P0[0]
                if f > hmax:
                    wall = True
                    if share < 0.01:
                        share = (f - hmax) / f
            if share < 0.01:
                share = None
        elif crit in (2, 3):
            if met != -1 and P[-1][1] - P0[1] > hmax:
                wall = True
        if met != 0:
            wall = True
        stored = False
        if wall:
            S, Pb, B1 = self.v("TRINCSPESMUROTESTA@"), self.v("TRINCPENDESTRMURO@"), self.v("TRINCB1SCARPAMURO@")
            xb = P0[0] + hmax if crit == 3 else P0[0] + S + B1
            xr = xb + 3.0 * Pb
            r, c = intersect_line(self.ground, (self.signed(side, xb), z0), (self.signed(side, xr), z0 + 3.0))
            if r == -1:
                self.say("Muro trincea:Fascia sinistra terreno troppo stretta" if left
                         else "Muro trincea: Fascia destra terreno troppo stretta")
                return False
            if r == 1:
                self.say("Muro trincea:La scarpa sinistra non interseca il terreno" if left
                         else "Muro trincea:La scarpa destra non interseca il terreno")
            zc = c[1]
            if crit in (2, 3):
                zt = z0 + hmax
                share = hmax / (zc - z0) if zc - z0 > hmax else None
            else:
                zt = z0 + (zc - z0) * (1.0 if share is None else share)
            p1 = (P0[0] + hmax, z0) if crit == 3 else (P0[0] + S + Pb * (zt - z0) + B1, z0)
            p2 = (p1[0] + 1e-5, zt)
            P = [P0, p1, p2]
            self.road[self.rkey(side, "WallHeight")] = zt - z0
            self.road[self.rkey(side, "WallLevel")] = z0
            self.road[self.rkey(side, "WallOffset")] = p2[0]
            self.road[self.rkey(side, "SlopeEdge")] = p2[0]
            if share is not None and share < 0.96:
                self.add(side, p1[1], p1[0])
                self.add(side, p2[1], p2[0])
                stored = True
                r2, P = self.cut_slope(side, p2[0], zt)
                if r2 == -1:
                    P = P[:1]
            self.road[self.rkey(side, "Wall")] = 1
        else:
            P = [P0, (P0[0] + 1e-5, zs)] + P[1:]
        if self.pick(side, "FLAGFOSSOTRINCSX@", "FLAGFOSSOTRINCDX@"):
            b0, b1, b2, p1, p2 = (self.v(x) for x in ("TRINCFOSSOB0@", "TRINCFOSSOB1@", "TRINCFOSSOB2@",
                                                       "TRINCFOSSOP1@", "TRINCFOSSOP2@"))
            q1 = (P[-1][0] + b0, P[-1][1])
            q2 = (q1[0] + b1, q1[1] - b1 * p1)
            q3 = (q2[0] + b2, q2[1])
            q4 = (q3[0] + 1.0, q3[1] + p2)
            r, c = intersect_line(self.ground, (self.signed(side, q3[0]), q3[1]), (self.signed(side, q4[0]), q4[1]))
            if r == 0:
                P += [q1, q2, q3, (abs(c[0]), c[1])]
            else:
                self.say("Fosso con dimensioni / pendenze non congruenti")
        if (self.road.get(self.rkey(side, "WallHeight"), 0.0) > 0.01 and self.road[self.rkey(side, "Wall")]
                and self.v("PENDSCAVOMUROTRINC@") > 0.1):
            P = self.cut_backfill(side, P, stored)
        for x, z in P[1:]:
            self.add(side, z, x)
        return True

    def cut_backfill(self, side, P, stored):
        left = side == 1
        wo = self.road[self.rkey(side, "WallOffset")]
        wl = self.road[self.rkey(side, "WallLevel")]
        W = (self.signed(side, wo), wl)
        E0 = (self.signed(side, wo + self.v("LARGSCAVOMUROTRINC@")), wl)
        E1 = (self.signed(side, wo + self.v("LARGSCAVOMUROTRINC@") + 10.0 / self.v("PENDSCAVOMUROTRINC@")), wl + 10.0)
        T = {}

        def put(x, z):
            if all(abs(k - x) > 1e-10 for k in T):
                T[x] = z
        for x, z in self.line_points():
            put(x, z)
        for x, z in P:
            put(self.signed(side, x), z)
        lo, hi = min(T), max(T)
        for x, z in self.ground:
            if x <= lo or x >= hi:
                put(x, z)
        surface = sorted(T.items())
        r, C = intersect_line(surface, E0, E1)
        if r != 0:
            return P
        outline = [W, E0, C] if left else [C, E0, W]
        a, b = min(C[0], W[0]) - 1e-10, max(C[0], W[0]) + 1e-10
        outline += [(x, z) for x, z in surface if a <= x <= b]
        self.road[self.rkey(side, "WallCutExcavation")] = shoelace(outline)
        self.backfill[0 if left else 1] = outline
        if stored:
            pts = self.line_points()
            outer = pts[0] if left else pts[-1]
            del self.line[outer[0]]
            pts = self.line_points()
            nxt = pts[0] if left else pts[-1]
            del self.line[nxt[0]]
            self.line[E0[0]] = nxt[1]
        else:
            self.add(side, wl, abs(E0[0]))
        j = next((i for i in range(1, len(P)) if P[i][0] > abs(C[0])), None)
        return [P[0], (abs(C[0]), C[1])] + (P[j:] if j is not None else [])

    def structure(self, tunnel):
        self.say(("GENERAZIONE GALLERIA" if tunnel else "GENERAZIONE VIADOTTO") + " :")
        saved = dict(self.t)
        pre = "GALL_" if tunnel else "VIAD_"
        for s in ("SX", "DX"):
            self.t["MARCIAPIEDE%s@" % s] = self.t[pre + "MARCIAPIEDE" + s]
            self.t["HMARCIAPIEDE%s@" % s] = self.t[pre + "HMARCIAPIEDE" + s]
            if tunnel:
                self.t["BANCHINA%s@" % s] = self.t["GALL_BANCHINA" + s]
        self.t["FLAGMARCPEND@"] = 1
        LE, RE = self.edge(1), self.edge(0)
        m = self.median()
        L0 = self.l0()
        pts = []
        wl, hl = self.v("MARCIAPIEDESX@"), self.v("HMARCIAPIEDESX@")
        wr, hr = self.v("MARCIAPIEDEDX@"), self.v("HMARCIAPIEDEDX@")
        lv = lambda x: self.surface(1, x)
        rv = lambda x: self.surface(0, x)
        pts.append((-LE, lv(LE)))
        if wl > 0.01:
            pts += [(-(LE - 1e-5), lv(LE) + hl), (-(LE - wl), lv(LE - wl) + hl), (-(LE - wl - 1e-5), lv(LE - wl))]
        if m <= 0.01:
            pts.append((0.0, L0))
        else:
            hm = self.v("HMARCSPARTIT@")
            pts += [(-m, L0), (-(m - 1e-5), L0 + hm), (0.0, L0 + hm), (m, L0 + hm), (m + 1e-5, L0)]
        w = wr if wr > 0.01 else 0.0
        pts.append((RE - w, rv(RE - w)))
        if wr > 0.01:
            pts += [(RE - w + 1e-5, rv(RE - w) + hr), (RE, rv(RE) + hr), (RE + 1e-5, rv(RE))]
        for x, z in pts:
            self.add(0, z, x)
        self.road["LeftPavementWidth"] = self.road["LeftSlopeEdge"] = LE
        self.road["RightPavementWidth"] = self.road["RightSlopeEdge"] = RE
        self.t = saved
        return True

    # wall records
    def wall_records(self, kind):
        if not self.road["Exists"] or kind == 0:
            return
        for side, kinds, build in ((1, (1, 2), self.fill_record), (0, (1, 3), self.fill_record),
                                   (1, (3, 4), self.cut_record), (0, (2, 4), self.cut_record)):
            if (kind in kinds and self.road.get(self.rkey(side, "WallHeight"), 0.0) > 0.01
                    and self.road[self.rkey(side, "Wall")]):
                build(side)

    def put_sizes(self, side, values):
        for name, value in values.items():
            self.wall["%s_%d" % (name, 0 if side == 1 else 1)] = value

    def put_layers(self, side, thick, soils):
        base = 0 if side == 1 else 2
        for i in range(2):
            l = base + i
            self.wall["LayerThickness_%d" % l] = thick[i]
            for name, key in zip(("LayerUnitWeight", "LayerFrictionAngle", "LayerCohesion", "LayerFrictionAngle2",
                                  "LayerCohesion2"), soils[i]):
                self.wall["%s_%d" % (name, l)] = self.v(key)

    def profile(self, side, pts):
        pre = "Left" if side == 1 else "Right"
        self.wall[pre + "GroundCount"] = len(pts)
        for i, (x, y) in enumerate(pts):
            self.wall["%sGround_%d_x" % (pre, i)] = x
            self.wall["%sGround_%d_y" % (pre, i)] = y

    def fill_record(self, side):
        H = self.road[self.rkey(side, "WallHeight")]
        top = self.road[self.rkey(side, "WallLevel")] + H
        pts = self.line_points()
        q = pts[0][0] if side == 1 else pts[-1][0]
        Bd = self.v("RILlARGDRENO")
        r = abs(q) + Bd
        se = self.road[self.rkey(side, "SlopeEdge")]
        z = elevation_at(pts, self.signed(side, se))
        if z is None:
            self.profile(side, [(Bd, 0.0), (0.0, 0.0)])
            return
        self.profile(side, [(Bd, 0.0), (r - se, z - top), (r, z - top)])
        hfond = self.v("RILHFONDAZIONE@") - self.v("RILHMAGRO")
        self.put_sizes(side, {"HeadThickness": self.v("RILMUROTESTA@"),
                              "FootThickness": self.v("RILMUROTESTA@") + self.v("RILCPENDESTRMURO@@") * H,
                              "WallHeight": H, "FootingHeight": hfond, "SoilHeight": self.v("HTMURO") + hfond,
                              "DownhillFootingWidth": self.v("RILBSCARPAMURO@"),
                              "UphillFootingWidth": self.v("RILB1SCARPAMURO@"),
                              "DistributedLoad": self.v("CARICODISTR@")})
        self.put_layers(side, (H - self.v("HTMURO"), 10.0), (FILL_SOIL, CUT_SOIL))
        self.wall[("Left" if side == 1 else "Right") + "Exists"] = 1

    def cut_record(self, side):
        H = self.road[self.rkey(side, "WallHeight")]
        top = self.road[self.rkey(side, "WallLevel")] + H
        B1 = self.v("TRINCB1SCARPAMURO@")
        r = self.road[self.rkey(side, "SlopeEdge")] - B1
        pts = self.line_points()
        q = pts[0] if side == 1 else pts[-1]
        prof = [(B1, 0.0), (abs(q[0]) - r, q[1] - top)]
        for x, z in (reversed(self.ground) if side == 1 else self.ground):
            d = self.signed(side, x)
            if d > 0.1 and d > abs(q[0]) and len(prof) < 10:
                prof.append((d - r, z - top))
        self.profile(side, prof)
        hfond = self.v("TRINCHFONDAZIONE@") - self.v("TRINCHMAGRO")
        self.put_sizes(side, {"HeadThickness": self.v("TRINCSPESMUROTESTA@"),
                              "FootThickness": self.v("TRINCSPESMUROTESTA@") + self.v("TRINCPENDESTRMURO@") * H,
                              "WallHeight": H, "FootingHeight": hfond, "SoilHeight": self.v("HCASSON@") + hfond,
                              "DownhillFootingWidth": self.v("TRINCBSCARPAMURO@"), "UphillFootingWidth": B1,
                              "DistributedLoad": 0.0})
        self.put_layers(side, (2 * hfond + H, 5.0), (CUT_SOIL, CUT_SOIL))
        crit = int(self.pick(side, "CRITERIOTRINCEASX@", "CRITERIOTRINCEADX@"))
        self.wall[("Left" if side == 1 else "Right") + "WallType"] = 3 if crit == 3 else 1
        self.wall[("Left" if side == 1 else "Right") + "Exists"] = 1


FILL_SOIL = ("GEOT_PESOTERR_RIL", "GEOT_ANG_ATTR_TERR_RIL", "GEOT_COES_TERR_RIL", "GEOT_ANG_ATTRW_TERR_RIL",
             "GEOT_COESW_TERR_RIL")
CUT_SOIL = ("GEOT_PESOTERR_TRINC", "GEOT_ANG_ATTR_TERR_TRINC", "GEOT_COES_TERR_TRINC", "GEOT_ANG_ATTRW_TERR_TRINC",
            "GEOT_COESW_TERR_TRINC")


# ---- the cases ----------------------------------------------------------------------------

def read_case(path):
    case = {"tpl": {}, "ground": [], "points": [], "road_out": {}, "wall_out": {}, "backfill": {0: [], 1: []}}  # left, right
    for line in open(path, encoding="utf-8"):
        w = line.split()
        if not w:
            continue
        tag = w[0]
        if tag == "name":
            case["name"] = " ".join(w[1:])
        elif tag == "level":
            case["level"] = float(w[1])
        elif tag == "road":
            case["road"] = {"Exists": int(w[1]), "LeftCrossfall": float(w[2]), "RightCrossfall": float(w[3]),
                            "LeftWidening": float(w[4]), "RightWidening": float(w[5])}
        elif tag == "ground":
            case["ground"].append((float(w[1]), float(w[2])))
        elif tag == "key":
            case["tpl"][w[1]] = float(w[2])
        elif tag == "ok":
            case["ok"] = int(w[1])
        elif tag == "point":
            case["points"].append((float(w[1]), float(w[2])))
        elif tag == "report":
            case["report"] = bytes.fromhex(w[1]).decode("utf-8") if len(w) > 1 else ""
        elif tag == "roadout":
            case["road_out"][w[1]] = float(w[2])
        elif tag == "wallout":
            case["wall_out"][w[1]] = float(w[2])
        elif tag == "backfill":
            case["backfill"][int(w[1])].append((float(w[2]), float(w[3])))
    return case


def close(a, b):
    return abs(a - b) <= 1e-9


def geometry_checks(case, gen, faults):
    try:
        from shapely.geometry import LineString, Polygon
    except ImportError:
        return False
    pts = case["points"]
    if len(pts) >= 2:
        line = LineString(pts)
        if not line.is_simple:
            faults.append("the line crosses itself")
        ground = LineString(case["ground"]) if len(case["ground"]) >= 2 else None
        says_why = any(t in case["report"] for t in ("non interseca", "troppo stretta", "insufficiente"))
        margins = gen.t["FLAG_MARGINESX"] and gen.t["FLAG_MARGINEDX"]
        if ground is not None and case["ok"] and case["road_out"].get("SectionKind", 0) in (1, 2, 3, 4) and margins \
                and not says_why:
            from shapely.geometry import Point
            # A wall's foot stands 1e-5 beyond the point whose ground level it takes.
            for end in (pts[0], pts[-1]):
                if ground.distance(Point(end)) > 1e-6:
                    faults.append("line end %r is off the ground" % (end,))
    for side in (0, 1):
        outline = case["backfill"][side]
        if len(outline) >= 3:
            area = Polygon(outline).area
            key = ("Left" if side == 0 else "Right") + "WallCutExcavation"
            if abs(area - case["road_out"][key]) > 1e-9:
                faults.append("%s %r, shapely's area %r" % (key, case["road_out"][key], area))
    return True


def check(case):
    faults = []
    road = dict(case["road"])
    for k in ("LeftWall", "RightWall", "LeftWallHeight", "RightWallHeight", "LeftWallLevel", "RightWallLevel",
              "LeftWallOffset", "RightWallOffset", "LeftSlopeEdge", "RightSlopeEdge", "LeftPavementWidth",
              "RightPavementWidth", "LeftWallCutExcavation", "RightWallCutExcavation"):
        road.setdefault(k, 0.0)
    tpl = case["tpl"]
    gen = Generator(tpl, case["ground"] or None, case["level"], road)
    ok = gen.run()
    if int(ok) != case["ok"]:
        faults.append("ok %r, expected %r" % (case["ok"], ok))
    if case["report"] != gen.report:
        faults.append("report %r, expected %r" % (case["report"], gen.report))
    mine = gen.line_points()
    if len(mine) != len(case["points"]):
        faults.append("%d points, expected %d: %r / %r" % (len(case["points"]), len(mine), case["points"], mine))
    else:
        for i, (a, b) in enumerate(zip(case["points"], mine), 1):
            if not (close(a[0], b[0]) and close(a[1], b[1])):
                faults.append("point %d %r, expected %r" % (i, a, b))
    for k, v in case["road_out"].items():
        if not close(v, float(gen.road.get(k, 0.0))):
            faults.append("road %s %r, expected %r" % (k, v, gen.road.get(k, 0.0)))
    for k, v in case["wall_out"].items():
        if not close(v, float(gen.wall.get(k, 0.0))):
            faults.append("wall %s %r, expected %r" % (k, v, gen.wall.get(k, 0.0)))
    for side in (0, 1):  # left, right
        a, b = case["backfill"][side], gen.backfill[side]
        if len(a) != len(b) or not all(close(p[0], q[0]) and close(p[1], q[1]) for p, q in zip(a, b)):
            faults.append("backfill %d %r, expected %r" % (side, a, b))
    shapely = geometry_checks(case, gen, faults)
    return faults, shapely


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--filter", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as out:
        env = dict(os.environ, TVX_GENERATOR_CASES_OUT=out, QT_QPA_PLATFORM="offscreen")
        run = subprocess.run([args.binary, "--gtest_filter=" + args.filter], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            print(run.stdout)
            return 1
        files = sorted(f for f in os.listdir(out) if f.endswith(".txt"))
        if not files:
            print("no cases written")
            return 1
        failed = 0
        shapely_used = True
        for name in files:
            case = read_case(os.path.join(out, name))
            faults, shapely = check(case)
            shapely_used = shapely_used and shapely
            if faults:
                failed += 1
                print("%s (%s):" % (name, case.get("name", "")))
                for f in faults:
                    print("  " + f)
        print("%d cases, %d failed%s" % (len(files), failed, "" if shapely_used else
                                         " (shapely not installed: geometric checks skipped)"))
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
