#!/usr/bin/env python3
"""Checks the terrain, joint-slope and outline-edge files of a structural project against the
plane the terrain was made from, read with struct from the files' layouts alone.

Each scenario folder holds scenario.txt: "frame EO NO QO degrees", "building Q",
"plane c a b" (z = c + a E + b N) and "outline v1 v2 ..." (joint numbers, some naming no joint).
"""
import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def records(path, size):
    data = open(path, "rb").read()
    if len(data) % size:
        raise ValueError("%s: %d bytes, not whole records of %d" % (path, len(data), size))
    return [data[i:i + size] for i in range(0, len(data), size)]


def check(folder):
    faults = []
    layout = {}
    for line in open(os.path.join(folder, "scenario.txt")):
        words = line.split()
        layout[words[0]] = words[1:]
    eo, no, qo, deg = map(float, layout["frame"])
    building = float(layout["building"][0])
    c, a, b = map(float, layout["plane"])
    outline = [int(v) for v in layout.get("outline", [])]
    cos, sin = math.cos(math.radians(deg)), math.sin(math.radians(deg))

    joints = {}
    for r in records(os.path.join(folder, "JOINT.dat"), 30):
        x, y = struct.unpack_from("<ff", r, 0)
        (k,) = struct.unpack_from("<h", r, 28)
        if k > 0:
            joints[k] = (x, y)
    highest = max(joints)

    # Terrain in local coordinates: every point lies on the plane turned into the local axes.
    points = records(os.path.join(folder, "PUNTINRP.dat"), 26)
    for i, r in enumerate(points, 1):
        flag, x, y, z = struct.unpack("<hddd", r)
        e, n = eo + x * cos - y * sin, no + x * sin + y * cos
        if flag != 1 or abs(z - (c + a * e + b * n - qo)) > 1e-6:
            faults.append("point %d: %r %r %r not on the plane in local axes" % (i, x, y, z))
    for i, r in enumerate(records(os.path.join(folder, "MESHNRP.dat"), 14), 1):
        flag, p, q, s = struct.unpack("<hiii", r)
        if flag != 1 or not all(1 <= v <= len(points) for v in (p, q, s)):
            faults.append("triangle %d: %r" % (i, (flag, p, q, s)))
    (flag, depth, r6, r10) = struct.unpack("<hfff", open(os.path.join(folder, "PARAMGEOTEC.dat"), "rb").read()[:14])
    if flag != 1 or depth != f32(qo - building):
        faults.append("depth %r, expected %r" % (depth, qo - building))

    # Slopes in percent along the local axes, two decimals.
    sx = round((a * cos + b * sin) * 100, 2)
    sy = round((-a * sin + b * cos) * 100, 2)
    used = [v for v in outline if v in joints]
    geotec = records(os.path.join(folder, "GEOTECFIL.dat"), 50)
    if len(geotec) != highest:
        faults.append("GEOTECFIL: %d records, expected %d" % (len(geotec), highest))
    for k, r in enumerate(geotec, 1):
        flag, zero, gx, gy = struct.unpack_from("<hfff", r, 0)
        rest = r[14:]
        if k not in joints:
            want = (0, 0.0, 0.0, 0.0)
            rest_ok = r == bytes(50)
        else:
            want = (1, 0.0, f32(sx), f32(sy)) if k in used else (1, 0.0, 0.0, 0.0)
            rest_ok = rest == bytes(36)
        if (flag, zero, gx, gy) != want or not rest_ok:
            faults.append("GEOTECFIL joint %d: %r, expected %r" % (k, (flag, zero, gx, gy), want))

    # Edges: along the edge and across it, pointing out of the outline.
    edges = records(os.path.join(folder, "GEOTECPL.dat"), 14)
    expected = []
    if len(used) >= 2:
        cx = sum(joints[v][0] for v in used) / len(used)
        cy = sum(joints[v][1] for v in used) / len(used)
        for i, v in enumerate(used):
            w = used[(i + 1) % len(used)]
            (x1, y1), (x2, y2) = joints[v], joints[w]
            length = math.hypot(x2 - x1, y2 - y1)
            tx, ty = (x2 - x1) / length, (y2 - y1) / length
            ox, oy = ty, -tx
            mx, my = (x1 + x2) / 2, (y1 + y2) / 2
            if (mx + ox - cx) ** 2 + (my + oy - cy) ** 2 < (mx - ox - cx) ** 2 + (my - oy - cy) ** 2:
                ox, oy = -ox, -oy
            gsx, gsy = f32(sx), f32(sy)
            expected.append((v, w, gsx * tx + gsy * ty, gsx * ox + gsy * oy))
    if len(edges) != len(expected):
        faults.append("GEOTECPL: %d edges, expected %d" % (len(edges), len(expected)))
    for got, want in zip(edges, expected):
        flag, p, q, along, across = struct.unpack("<hhhff", got)
        if flag != 1 or (p, q) != want[:2] or abs(along - want[2]) > 1e-5 or abs(across - want[3]) > 1e-5:
            faults.append("edge %r, expected %r" % ((flag, p, q, along, across), want))
    return faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--filter", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as out:
        env = dict(os.environ, TVX_SIBLING_FILES_OUT=out, QT_QPA_PLATFORM="offscreen")
        run = subprocess.run([args.binary, "--gtest_filter=" + args.filter], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            print(run.stdout)
            return 1
        scenarios = sorted(os.listdir(out))
        faults = []
        for s in scenarios:
            faults += ["%s: %s" % (s, f) for f in check(os.path.join(out, s))]
        for f in faults:
            print(f)
        print("%d scenarios checked, %d faults" % (len(scenarios), len(faults)))
        return 1 if faults or not scenarios else 0


if __name__ == "__main__":
    sys.exit(main())
