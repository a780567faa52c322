#!/usr/bin/python3
"""Checks the footprint and 3D model drawings of a straight road axis saved as DXF.

  footprint_dxf.py PLAN.dxf MODEL.dxf LENGTH WL WR

Both files load and audit clean. Prints "<layer> <KIND> <count>" for every pair of the plan and
the model. The closed outline (layer 29) is a valid polygon whose area is LENGTH x (WL + WR), and
the plan projection of the slope and platform faces of the model (layers 32 and 33) covers the
same polygon. Exits 1 on any failure. Run with Debian's python3 (python3-ezdxf, python3-shapely).
"""
import collections
import sys

import ezdxf
from shapely.geometry import LineString, Polygon
from shapely.ops import polygonize, unary_union


def load(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for err in auditor.errors:
        print("  error:", path, err.message)
    return doc, len(auditor.errors)


def main():
    plan_path, model_path = sys.argv[1], sys.argv[2]
    length, wl, wr = map(float, sys.argv[3:6])
    bad = 0
    plan, errors = load(plan_path)
    bad |= errors > 0
    model, errors = load(model_path)
    bad |= errors > 0
    for name, doc in (("plan", plan), ("model", model)):
        counts = collections.Counter((e.dxf.layer, e.dxftype()) for e in doc.modelspace())
        for (layer, kind), n in sorted(counts.items()):
            print(name, layer, kind, n)

    segments = []
    for e in plan.modelspace():
        if e.dxf.layer != "29":
            continue
        if e.dxftype() == "LINE":
            segments.append(LineString([(e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)]))
        elif e.dxftype() == "LWPOLYLINE":
            pts = [(p[0], p[1]) for p in e.get_points()]
            segments.append(LineString(pts + [pts[0]]))
        elif e.dxftype() == "POLYLINE":
            pts = [(v.dxf.location.x, v.dxf.location.y) for v in e.vertices]
            segments.append(LineString(pts + [pts[0]]))
    polygons = list(polygonize(unary_union(segments))) if segments else []
    if len(polygons) != 1:
        print("outline: %d polygons" % len(polygons))
        return 1
    outline = polygons[0]
    expected = length * (wl + wr)
    print("outline area %.6f expected %.6f valid %s" % (outline.area, expected, outline.is_valid))
    bad |= not outline.is_valid or abs(outline.area - expected) > 1e-6

    faces = []
    for e in model.modelspace():
        if e.dxftype() == "3DFACE" and e.dxf.layer in ("32", "33"):
            pts = [(e.dxf.get(k).x, e.dxf.get(k).y) for k in ("vtx0", "vtx1", "vtx2", "vtx3")]
            poly = Polygon(pts).buffer(0)
            if poly.area > 1e-12:
                faces.append(poly)
    cover = unary_union(faces)
    difference = cover.symmetric_difference(outline).area
    print("faces %d cover area %.6f difference %.9f" % (len(faces), cover.area, difference))
    bad |= difference > 1e-6
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
