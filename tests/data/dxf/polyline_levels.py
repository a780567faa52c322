#!/usr/bin/python3
"""Prints how ezdxf reads the POLYLINE entities of a DXF file, one a line: "3D" or "2D",
"closed" or "open", the number of vertices, then each vertex's level with three decimals, a 2D
polyline's taken at its elevation (group 30 of the POLYLINE) in its own plane, as the format
defines it. Exits 1 when the file fails to load.
Run with Debian's python3 (python3-ezdxf): polyline_levels.py FILE
"""
import sys

import ezdxf
from ezdxf.math import Vec3

try:
    doc = ezdxf.readfile(sys.argv[1])
except Exception as e:  # noqa: BLE001 - any failure to load is a failure
    print("LOAD-ERROR", e)
    sys.exit(1)
for e in doc.modelspace().query("POLYLINE"):
    if e.is_2d_polyline:
        ocs = e.ocs()
        elevation = Vec3(e.dxf.get("elevation", (0, 0, 0))).z
        levels = [ocs.to_wcs(Vec3(v.dxf.location.x, v.dxf.location.y, elevation)).z for v in e.vertices]
        kind = "2D"
    else:
        levels = [Vec3(v.dxf.location).z for v in e.vertices]
        kind = "3D"
    print(kind, "closed" if e.is_closed else "open", len(levels), " ".join("%.3f" % z for z in levels))
