#!/usr/bin/python3
"""Writes the DXF reader's fixtures with ezdxf, and beside each one the geometry ezdxf itself
reads from it (<name>.expected), which the reader's tests compare against.

Run with Debian's python3 (python3-ezdxf): /usr/bin/python3 make_fixtures.py
(with --expected it writes the expectations of the fixtures already there, the files untouched).
The expected files are written in the reader's terms: one line per record, groups as HEAD/END,
inserts expanded through ezdxf's virtual entities, polylines through their virtual segments.
"""
import math
import re
import os
import sys

import ezdxf
from ezdxf.math import Vec3

HERE = os.path.dirname(os.path.abspath(__file__))


def num(v):
    return "%.9f" % (0.0 if abs(v) < 5e-10 else v)


def pts(*vs):
    return " ".join(num(c) for v in vs for c in (v.x, v.y, v.z))


class Dump:
    def __init__(self):
        self.lines = []

    def add(self, *parts):
        self.lines.append(" ".join(str(p) for p in parts))

    def arc(self, layer, c, r, a1, a2):
        start = a1 % 360.0
        sweep = (a2 - a1) % 360.0
        self.add("ARC", layer, pts(Vec3(c)), num(r), num(start), num(sweep))

    def entity(self, e, top):
        t = e.dxftype()
        layer = e.dxf.layer
        if t == "LINE":
            self.add("LINE", layer, pts(Vec3(e.dxf.start), Vec3(e.dxf.end)))
        elif t == "POINT":
            self.add("POINT", layer, pts(Vec3(e.dxf.location)))
        elif t == "CIRCLE":
            self.add("CIRCLE", layer, pts(Vec3(e.dxf.center)), num(e.dxf.radius))
        elif t == "ARC":
            self.arc(layer, e.dxf.center, e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle)
        elif t == "3DFACE":
            flags = 0x1F & ~(e.dxf.invisible & 0x0F)
            self.add("FACE", layer, pts(Vec3(e.dxf.vtx0), Vec3(e.dxf.vtx1), Vec3(e.dxf.vtx2), Vec3(e.dxf.vtx3)),
                     flags, 0)
        elif t == "SOLID":
            self.add("FACE", layer, pts(Vec3(e.dxf.vtx0), Vec3(e.dxf.vtx1), Vec3(e.dxf.vtx3), Vec3(e.dxf.vtx2)),
                     0x1F, 2)
        elif t == "TEXT":
            text = e.plain_text()
            if text.strip():
                self.add("TEXT", layer, pts(Vec3(e.dxf.insert)), num(e.dxf.height), num(e.dxf.rotation % 360.0),
                         text[:80])
        elif t == "MTEXT":
            lines = [s.strip() for s in e.plain_text().split("\n")]
            h = e.dxf.char_height
            a = math.radians(e.dxf.rotation)
            p = Vec3(e.dxf.insert)
            for s in lines:
                if not s:
                    continue
                self.add("TEXT", layer, pts(p), num(h), num(e.dxf.rotation % 360.0), s[:79])
                p = p + Vec3(math.sin(a) * 1.3 * h, -math.cos(a) * 1.3 * h, 0)
        elif t == "ELLIPSE":
            # Segments at six degrees of the parameter, from the start to the end parameter.
            s, f = e.dxf.start_param, e.dxf.end_param
            sweep = (f - s) % math.tau
            whole = sweep < 1e-9 or math.tau - sweep < 1e-9
            if whole:
                sweep = math.tau
            n = max(2, int(math.floor(sweep / math.radians(6) + 0.5)) + 1)
            ps = [Vec3(p) for p in e.construction_tool().vertices([s + sweep * i / n for i in range(n + 1)])]
            if whole:
                ps[-1] = ps[0]
            if top:
                self.add("HEAD", layer, "POLILINEA")
            for a, b in zip(ps, ps[1:]):
                self.add("LINE", layer, pts(a, b))
            if top:
                self.add("END", layer)
        elif t == "POLYLINE" and (e.is_poly_face_mesh or e.is_polygon_mesh):
            # A mesh is its faces, in a group of their own on the mesh's layer.
            if top:
                self.add("HEAD", layer, "MESH")
            for v in e.virtual_entities():
                v.dxf.layer = layer
                self.entity(v, False)
            if top:
                self.add("END", layer)
        elif t in ("LWPOLYLINE", "POLYLINE"):
            if top:
                self.add("HEAD", layer, "POLILINEA")
            for v in e.virtual_entities():
                self.entity(v, False)
            if top:
                self.add("END", layer)
        elif t == "SPLINE":
            fit = [Vec3(p) for p in e.fit_points]
            if top:
                self.add("HEAD", layer, "POLILINEA")
            for a, b in zip(fit, fit[1:]):
                self.add("LINE", layer, pts(a, b))
            if e.closed and len(fit) >= 3:
                self.add("LINE", layer, pts(fit[-1], fit[0]))
            if top:
                self.add("END", layer)
        elif t == "INSERT":
            if e.block() is None:
                return
            if top:
                self.add("HEAD", layer, e.dxf.name)
            self.add("PLACE", pts(Vec3(e.dxf.insert)))
            for v in e.virtual_entities():
                self.entity(v, False)
            if top:
                self.add("END", layer)
        # every other kind is not read


def write(doc, name):
    path = os.path.join(HERE, name)
    doc.saveas(path)
    # Read back the file as written, so the expectation is what the file holds.
    back = ezdxf.readfile(path)
    d = Dump()
    for e in back.modelspace():
        d.entity(e, True)
    with open(path.replace(".dxf", ".expected"), "w", newline="\n") as f:
        f.write("\n".join(d.lines) + "\n")


def layers(doc):
    doc.layers.add("MURI", color=1)
    doc.layers.add("Assi", color=5)
    doc.layers.add("TESTI", color=3)


def r12():
    doc = ezdxf.new("R12")
    layers(doc)
    msp = doc.modelspace()
    msp.add_line((0, 0, 0), (1000.5, -2, 3.25), dxfattribs={"layer": "MURI"})
    msp.add_point((5, 6, 7), dxfattribs={"layer": "Assi"})
    msp.add_circle((10, 20, 1), 5.5, dxfattribs={"layer": "assi"})
    msp.add_arc((1, 2, 0), 3, 350, 10)
    msp.add_arc((-4, 4, 2), 2.5, 30, 200, dxfattribs={"layer": "MURI"})
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)], dxfattribs={"invisible": 4})
    msp.add_3dface([(0, 0, 5), (2, 0, 5), (2, 2, 5), (0, 2, 5)])
    msp.add_solid([(0, 0), (4, 0), (0, 3), (4, 3)], dxfattribs={"layer": "MURI"})
    msp.add_text("Diametro %%c 20", dxfattribs={"layer": "TESTI", "height": 2.5, "rotation": 30,
                                                "insert": (3, 4, 0)})
    msp.add_text("   ", dxfattribs={"insert": (0, 0)})
    # 2D polyline with bulges, closed; and a 3D polyline.
    p = msp.add_polyline2d([(0, 0), (10, 0), (10, 10), (0, 10)], dxfattribs={"layer": "Assi"})
    p.close(True)
    p.vertices[0].dxf.bulge = 0.5
    p.vertices[2].dxf.bulge = -1
    p.vertices[3].dxf.bulge = 0.25
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)], dxfattribs={"layer": "MURI"})
    # Blocks: a base point off the origin, contents of several kinds, a nested insert.
    small = doc.blocks.new("PICCOLO", base_point=(1, 1, 0))
    small.add_line((1, 1), (3, 1))
    small.add_circle((2, 2), 0.5, dxfattribs={"layer": "MURI"})
    big = doc.blocks.new("Grande", base_point=(10, 0, 0))
    big.add_line((10, 0), (20, 0))
    big.add_arc((15, 5), 2, 0, 90, dxfattribs={"layer": "Assi"})
    big.add_text("Blocco", dxfattribs={"height": 1, "insert": (12, 3), "layer": "TESTI"})
    big.add_blockref("PICCOLO", (14, 2))
    msp.add_blockref("Grande", (100, 0, 0), dxfattribs={"rotation": 90, "layer": "MURI"})
    msp.add_blockref("GRANDE", (-50, 20, 0), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 2,
                                                         "zscale": 2})
    msp.add_blockref("PICCOLO", (0, 0, 0))
    msp.add_blockref("MANCANTE", (0, 0, 0))
    msp.add_line((-1, -1, 0), (-2, -2, 0), dxfattribs={"layer": "NON_IN_TABELLA"})
    write(doc, "r12_entities.dxf")


def r2000():
    doc = ezdxf.new("R2000")
    layers(doc)
    doc.layers.add("LINE", color=2)
    doc.layers.add("TEXT", color=4)
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0, 0, 0, 0), (10, 0, 0, 0, 1), (10, 10, 0, 0, 0), (0, 10, 0, 0, -0.3)],
                       format="xyseb", close=True, dxfattribs={"layer": "MURI"})
    msp.add_lwpolyline([(0, 0), (5, 5), (9, 2)], dxfattribs={"layer": "Assi", "elevation": 4})
    # Two vertices with bulges, closed: two arcs.
    msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (6, 0, 0, 0, 0.2)], format="xyseb", close=True)
    msp.add_lwpolyline([(20, 0, 0, 0, -1), (26, 0, 0, 0, 0)], format="xyseb")
    msp.add_spline(fit_points=[(0, 0, 0), (2, 3, 0), (5, 1, 1), (8, 4, 0)], dxfattribs={"layer": "Assi"})
    msp.add_mtext("\\A1;Prima riga\\PSeconda riga\\P\\PTerza %%c", dxfattribs={
        "layer": "TESTI", "char_height": 2, "insert": (50, 60, 0), "rotation": 0})
    msp.add_mtext("Ruotato\\Pdue", dxfattribs={"char_height": 1.5, "insert": (0, -20, 0), "rotation": 90})
    # Ellipses on layers whose names are keywords, and an unsupported entity.
    msp.add_ellipse((0, 0), major_axis=(5, 0), ratio=0.5, dxfattribs={"layer": "LINE"})
    msp.add_ellipse((1, 1), major_axis=(2, 0), ratio=0.5, dxfattribs={"layer": "TEXT"})
    msp.add_xline((0, 0), (1, 1), dxfattribs={"layer": "LINE"})
    msp.add_line((7, 7), (8, 8), dxfattribs={"layer": "TEXT"})
    blk = doc.blocks.new("PORTA", base_point=(0, 0, 0))
    blk.add_lwpolyline([(0, 0), (1, 0), (1, 2)], dxfattribs={"layer": "MURI"})
    blk.add_line((0, 0), (0, 2))
    msp.add_blockref("PORTA", (30, 30, 0), dxfattribs={"rotation": 45})
    msp.add_blockref("PORTA", (40, 30, 0), dxfattribs={"xscale": 3, "yscale": 3, "zscale": 3})
    write(doc, "r2000_entities.dxf")


def r2018():
    """Texts and layer names in UTF-8 (2007 on), ellipses of every kind, and meshes."""
    doc = ezdxf.new("R2018")
    doc.layers.add("Scarpata_è", color=1)
    doc.layers.add("Città", color=3)
    msp = doc.modelspace()
    msp.add_text("Città 12°", dxfattribs={"layer": "Scarpata_è", "height": 2, "insert": (1, 2, 0)})
    msp.add_mtext("Quota 12°\\Pè più alta", dxfattribs={"layer": "Città", "char_height": 1, "insert": (0, -5, 0)})
    # A whole ellipse turned and raised, an elliptical arc, one across the parameter 0, one seen
    # from below and one in a tilted plane.
    msp.add_ellipse((10, 5, 1), major_axis=(4, 3, 0), ratio=0.4, dxfattribs={"layer": "Scarpata_è"})
    msp.add_ellipse((0, 0, 0), major_axis=(0, 6, 0), ratio=0.5, start_param=0.5, end_param=2.5,
                    dxfattribs={"layer": "Città"})
    msp.add_ellipse((20, 0, 0), major_axis=(3, 0, 0), ratio=0.25, start_param=5, end_param=1)
    msp.add_ellipse((30, 0, 0), major_axis=(2, 2, 0), ratio=0.5, start_param=0, end_param=2,
                    dxfattribs={"extrusion": (0, 0, -1)})
    msp.add_ellipse((40, 0, 5), major_axis=(3, 0, 0), ratio=0.5, start_param=0, end_param=4,
                    dxfattribs={"extrusion": (0, 1, 1), "layer": "Città"})
    # A cube as a polyface mesh (one side as two triangles, one edge hidden) and a polygon mesh
    # of 3 x 4 vertices closed along its rows.
    pf = msp.add_polyface(dxfattribs={"layer": "Scarpata_è"})
    c = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (0, 0, 1), (1, 0, 1), (1, 1, 1), (0, 1, 1)]
    c = [(x + 50, y, z) for x, y, z in c]
    faces = [(0, 1, 2, 3), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7), (2, 7, 6), (3, 0, 4, 7)]
    pf.append_faces([[c[i] for i in f] for f in faces])
    for v in pf.vertices:
        if v.is_face_record and v.dxf.vtx0 == 1 and v.dxf.vtx1 == 2 and v.dxf.get("vtx3", 0) != 0:
            v.dxf.vtx1 = -v.dxf.vtx1
            break
    pm = msp.add_polymesh(size=(3, 4), dxfattribs={"layer": "Città"})
    for m in range(3):
        for n in range(4):
            a = n * math.pi / 2
            pm.set_mesh_vertex((m, n), (60 + 2 * math.cos(a), 2 * math.sin(a), m))
    pm.close(m_close=False, n_close=True)
    write(doc, "r2018_meshes.dxf")


def r12_codepage():
    """Texts and a layer name in the drawing's code page (DOS 850) of a file before 2007."""
    doc = ezdxf.new("R12")
    doc.layers.add("Scarpata_è", color=2)
    msp = doc.modelspace()
    msp.add_text("Città 12°", dxfattribs={"layer": "Scarpata_è", "height": 1})
    msp.add_line((0, 0), (1, 1), dxfattribs={"layer": "Scarpata_è"})
    path = os.path.join(HERE, "r12_dos850.dxf")
    doc.saveas(path)
    # ezdxf writes its R12 files in the 1252 page (and reads DOS850 as that page too): the
    # expectation is what it reads from the file so written, and the file is then given its
    # texts in bytes of the 850 page, as a program of that page writes them.
    expectation_only("r12_dos850.dxf")
    with open(path, "rb") as f:
        text = f.read().decode("cp1252")
    text = text.replace("$DWGCODEPAGE\n  3\nANSI_1252", "$DWGCODEPAGE\n  3\nDOS850")
    with open(path, "wb") as f:
        f.write(text.encode("cp850"))


def expectation_only(name):
    """The expectation of a fixture already written, the file left as it is."""
    back = ezdxf.readfile(os.path.join(HERE, name))
    d = Dump()
    for e in back.modelspace():
        d.entity(e, True)
    with open(os.path.join(HERE, name.replace(".dxf", ".expected")), "w", newline="\n") as f:
        f.write("\n".join(d.lines) + "\n")


if __name__ == "__main__":
    if sys.argv[1:] == ["--expected"]:
        for name in ("r12_entities.dxf", "r2000_entities.dxf", "r2018_meshes.dxf"):
            expectation_only(name)
        sys.exit(0)
    r12()
    r2000()
    r2018()
    r12_codepage()
    sys.exit(0)
