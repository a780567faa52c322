#!/usr/bin/python3
"""Prints where the entities of a DXF file's model space stand in world coordinates, their own
planes (extrusion directions) applied: "KIND x y z" with six decimals, one point a line, and
for texts and inserts a fifth field, the plan direction of their rotation in degrees [0, 360).
Polyline vertices (a 2D polyline's at its elevation), circle and arc centres, arc start and
end points, text and insert insertion points, the corners of solids, faces and the ends of
lines; an insert's block entities follow it, placed. Exits 1 when the file fails to load.
Run with Debian's python3 (python3-ezdxf): world_points.py FILE
"""
import math
import sys

import ezdxf
from ezdxf.math import Vec3

try:
    doc = ezdxf.readfile(sys.argv[1])
except Exception as e:  # noqa: BLE001 - any failure to load is a failure
    print("LOAD-ERROR", e)
    sys.exit(1)


def point(kind, p, angle=None):
    line = "%s %.6f %.6f %.6f" % (kind, p.x, p.y, p.z)
    if angle is not None:
        line += " %.6f" % (angle % 360.0)
    print(line)


def plan_angle(ocs, degrees):
    d = ocs.to_wcs(Vec3.from_deg_angle(degrees))
    return math.degrees(math.atan2(d.y, d.x))


def walk(e):
    kind = e.dxftype()
    if kind == "LINE":
        point(kind, e.dxf.start)
        point(kind, e.dxf.end)
    elif kind == "3DFACE":
        for p in (e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3):
            point(kind, Vec3(p))
    elif kind == "SOLID":
        ocs = e.ocs()
        for p in (e.dxf.vtx0, e.dxf.vtx1, e.dxf.vtx2, e.dxf.vtx3):
            point(kind, ocs.to_wcs(Vec3(p)))
    elif kind == "POLYLINE":
        if e.is_2d_polyline:
            ocs = e.ocs()
            z = Vec3(e.dxf.get("elevation", (0, 0, 0))).z
            for v in e.vertices:
                p = v.dxf.location
                point(kind, ocs.to_wcs(Vec3(p.x, p.y, z)))
        else:
            for v in e.vertices:
                point(kind, Vec3(v.dxf.location))
    elif kind == "LWPOLYLINE":
        ocs = e.ocs()
        for x, y in e.vertices():
            point(kind, ocs.to_wcs(Vec3(x, y, e.dxf.elevation)))
    elif kind in ("CIRCLE", "ARC"):
        ocs = e.ocs()
        point(kind, ocs.to_wcs(e.dxf.center))
        if kind == "ARC":
            point(kind, e.start_point)
            point(kind, e.end_point)
    elif kind in ("TEXT", "INSERT"):
        ocs = e.ocs()
        point(kind, ocs.to_wcs(e.dxf.insert), plan_angle(ocs, e.dxf.rotation))
        if kind == "INSERT":
            for v in e.virtual_entities():
                walk(v)


for entity in doc.modelspace():
    walk(entity)
