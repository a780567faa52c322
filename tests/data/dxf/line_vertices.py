#!/usr/bin/python3
"""Prints the distinct end points of the LINE entities of one layer of a DXF file, "x y" with
four decimals, one a line, sorted. With "sloped" after the layer, horizontal lines are left
out. Exits 1 when the file fails to load.
Run with Debian's python3 (python3-ezdxf): line_vertices.py FILE LAYER [sloped]
"""
import sys

import ezdxf

try:
    doc = ezdxf.readfile(sys.argv[1])
except Exception as e:  # noqa: BLE001 - any failure to load is a failure
    print("LOAD-ERROR", e)
    sys.exit(1)
sloped = len(sys.argv) > 3 and sys.argv[3] == "sloped"
points = set()
for e in doc.modelspace().query("LINE"):
    if e.dxf.layer != sys.argv[2]:
        continue
    if sloped and abs(e.dxf.end.y - e.dxf.start.y) < 1e-9:
        continue
    for p in (e.dxf.start, e.dxf.end):
        points.add((round(p.x, 4), round(p.y, 4)))
for x, y in sorted(points):
    print("%.4f %.4f" % (x, y))
