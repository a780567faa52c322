#!/usr/bin/python3
"""Prints what ezdxf reads from an exchange file of the structural program, one line per entity of
the model space: "LINE layer x1 y1 z1 x2 y2 z2", "POINT layer x y z", "TEXT layer x y z text",
"POLYLINE layer x,y x,y ..." (its vertices in order), coordinates with three decimals. Run with Debian's python3 (python3-ezdxf)."""
import sys

import ezdxf


def xyz(v):
    return " ".join("%.3f" % c for c in (v[0], v[1], v[2]))


doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    kind = e.dxftype()
    if kind == "LINE":
        print("LINE %s %s %s" % (e.dxf.layer, xyz(e.dxf.start), xyz(e.dxf.end)))
    elif kind == "POINT":
        print("POINT %s %s" % (e.dxf.layer, xyz(e.dxf.location)))
    elif kind == "TEXT":
        print("TEXT %s %s %s" % (e.dxf.layer, xyz(e.dxf.insert), e.dxf.text))
    elif kind == "POLYLINE":
        print("POLYLINE %s %s" % (e.dxf.layer, " ".join("%.3f,%.3f" % (v.dxf.location[0], v.dxf.location[1]) for v in e.vertices)))
    else:
        print(kind + " " + e.dxf.layer)
