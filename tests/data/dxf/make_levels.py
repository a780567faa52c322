#!/usr/bin/python3
"""Writes levels_r12.dxf and levels_r2018.dxf with ezdxf: one entity of every kind that carries a
level, each on a layer of its own (Q_LINE, Q_POLY3D, ...) at a level of its own, as the tests
that bring them into the program expect them. A 2D polyline's level is its head's elevation (its
vertices at 0); an insert's is its block's line at 0.5 in a block inserted at 7. R12 has no light
polyline and no multi-line text.

Run with Debian's python3 (python3-ezdxf): /usr/bin/python3 make_levels.py
"""
import os

import ezdxf

HERE = os.path.dirname(os.path.abspath(__file__))
LAYERS = ("Q_LINE", "Q_POLY3D", "Q_POLY2D", "Q_LWPOLY", "Q_POINT", "Q_TEXT", "Q_MTEXT", "Q_INSERT", "Q_FACE",
          "Q_CIRCLE", "Q_ARC", "Q_SOLID")

for version in ("R12", "R2018"):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    for name in LAYERS:
        doc.layers.add(name)
    msp.add_line((0, 0, 1.125), (10, 0, 1.125), dxfattribs={"layer": "Q_LINE"})
    msp.add_polyline3d([(0, 10, 0.506), (10, 10, 2.0), (10, 20, 5.001)], dxfattribs={"layer": "Q_POLY3D"})
    msp.add_polyline2d([(20, 0), (30, 0), (30, 10)], dxfattribs={"layer": "Q_POLY2D", "elevation": (0, 0, 2.75)})
    if version != "R12":
        msp.add_lwpolyline([(40, 0), (50, 0), (50, 10)], dxfattribs={"layer": "Q_LWPOLY", "elevation": 3.5})
        msp.add_mtext("Livello", dxfattribs={"layer": "Q_MTEXT", "insert": (60, 20, 6.75), "char_height": 1})
    msp.add_point((60, 0, 4.25), dxfattribs={"layer": "Q_POINT"})
    msp.add_text("Quota", dxfattribs={"layer": "Q_TEXT", "insert": (60, 10, 5.5), "height": 1})
    block = doc.blocks.new("CIPPO", base_point=(0, 0, 0))
    block.add_line((0, 0, 0.5), (1, 0, 0.5), dxfattribs={"layer": "Q_INSERT"})
    msp.add_blockref("CIPPO", (70, 0, 7), dxfattribs={"layer": "Q_INSERT"})
    msp.add_3dface([(80, 0, 8.125), (90, 0, 8.125), (90, 10, 8.125), (80, 10, 8.125)], dxfattribs={"layer": "Q_FACE"})
    msp.add_circle((100, 0, 9.5), 2, dxfattribs={"layer": "Q_CIRCLE"})
    msp.add_arc((110, 0, 10.25), 2, 0, 90, dxfattribs={"layer": "Q_ARC"})
    msp.add_solid([(120, 0, 11.5), (130, 0, 11.5), (120, 10, 11.5), (130, 10, 11.5)], dxfattribs={"layer": "Q_SOLID"})
    doc.saveas(os.path.join(HERE, "levels_%s.dxf" % version.lower()))
