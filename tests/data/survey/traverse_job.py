#!/usr/bin/env python3
"""The field book of a synthetic traverse survey, as a handheld writes it, and the misclosures a
surveyor expects from it.

    traverse_job.py book OUTDIR
        writes OUTDIR/job.EWR (station lines "1|...", reading lines "2|..."), OUTDIR/known.txt
        (the known points to type: name E N Q) and OUTDIR/truth.txt (name E N Q of every vertex)
    traverse_job.py check OUTDIR CASE [Eb Nb Qb AZb]
        CASE "closed" (S1 S2 S3 S4 S1) or "open" (S1 S2 S3 S4) with the end point and the
        end station's orientation as the program was given them (a pick, the stations list);
        prints "expect e dE dN dz" and "point i E N Q" of the compensated vertices

Each station's circle is oriented at random; S1 is known and oriented on the known point O1
(read from S1), S4's circle orientation is known. The traverse rows are taken from the readings
as the surveyor's rules give them: horizontal distance sin(z)*s, height difference
cos(z)*s - prism height + instrument height, readings as booked; the computation is the
independent one of traverse_check.py.
"""
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from traverse_check import GON, azimuth, compute, r3, r5  # noqa: E402

TRUE = {
    "S1": (1000.0, 2000.0, 50.0),
    "S2": (1130.0, 2060.0, 53.2),
    "S3": (1265.0, 2010.0, 51.7),
    "S4": (1240.0, 1880.0, 48.9),
    "O1": (900.0, 2250.0, 47.0),
}
ORIENT = {"S1": 37.25, "S2": 312.5, "S3": 154.125, "S4": 88.8}
HI = {"S1": 1.55, "S2": 1.48, "S3": 1.62, "S4": 1.50}
HP = 1.60
SIGHTS = {"S1": ["O1", "S2", "S4"], "S2": ["S1", "S3"], "S3": ["S2", "S4"], "S4": ["S3", "S1"]}


def measure(rng, station, target):
    here = np.array(TRUE[station]) + np.array([0, 0, HI[station]])
    there = np.array(TRUE[target]) + np.array([0, 0, HP])
    d = there - here
    s = float(np.linalg.norm(d)) + rng.normal(0, 0.003)
    hz = (azimuth(here[0], here[1], there[0], there[1]) - ORIENT[station] + rng.normal(0, 0.002)) % 400.0
    z = math.acos(d[2] / np.linalg.norm(d)) / GON + rng.normal(0, 0.002)
    return r5(hz), r5(z), r3(s)


def readings():
    rng = np.random.default_rng(44)
    return {st: {t: measure(rng, st, t) for t in SIGHTS[st]} for st in SIGHTS}


def book(outdir):
    obs = readings()
    lines = []
    for st in SIGHTS:
        e, n, q = TRUE[st] if st == "S1" else (0.0, 0.0, 0.0)
        az = ORIENT[st] if st in ("S1", "S4") else 0.0
        lines.append("1|%s|%.3f|20.000|760.000|%.3f|%.3f|%.3f|%.5f|" % (st, HI[st], e, n, q, az))
        for t, (hz, z, s) in obs[st].items():
            lines.append("2|%s|%.5f|%.5f|%.3f|%.3f|0||" % (t, hz, z, s, HP))
    with open(os.path.join(outdir, "job.EWR"), "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    with open(os.path.join(outdir, "known.txt"), "w") as f:
        for name in ("O1", "S4"):
            f.write("%s %.3f %.3f %.3f\n" % ((name,) + TRUE[name]))
    with open(os.path.join(outdir, "truth.txt"), "w") as f:
        for name in ("S1", "S2", "S3", "S4"):
            f.write("%s %.3f %.3f %.3f\n" % ((name,) + TRUE[name]))


def row(obs, names, i):
    """Vertex row i of the traverse through names, from the readings of its station."""
    st = names[i]
    r = dict(vertex=st, bd=0.0, br=0.0, fd=0.0, fr=0.0, bdz=0.0, fdz=0.0)
    for side, j in (("b", i - 1), ("f", i + 1)):
        if 0 <= j < len(names) and names[j] in obs[st]:
            hz, z, s = obs[st][names[j]]
            r[side + "d"] = r3(math.sin(z * GON) * s)
            r[side + "r"] = hz
            r[side + "dz"] = r3(math.cos(z * GON) * s - HP + HI[st])
    return r


def check(case, end_given):
    obs = readings()
    names = ["S1", "S2", "S3", "S4", "S1"] if case == "closed" else ["S1", "S2", "S3", "S4"]
    rows = [row(obs, names, i) for i in range(len(names))]
    s1 = TRUE["S1"]
    start = dict(E=s1[0], N=s1[1], Q=s1[2], az=0.0, fromPoint=True, orE=TRUE["O1"][0], orN=TRUE["O1"][1],
                 reading=obs["S1"]["O1"][0])
    if case == "closed":
        end = dict(E=s1[0], N=s1[1], Q=s1[2], az=0.0, fromPoint=False, orE=0.0, orN=0.0, reading=0.0)
    else:
        eb, nb, qb, azb = end_given
        end = dict(E=eb, N=nb, Q=qb, az=azb, fromPoint=False, orE=0.0, orN=0.0, reading=0.0)
    e, dE, dN, dz, P = compute(rows, start, end, dict(ang=True, lin=True, quota=True))
    print("expect %.9f %.9f %.9f %.9f" % (e, dE, dN, dz))
    for i, p in enumerate(P):
        print("point %d %.6f %.6f %.6f" % (i + 1, p[0], p[1], p[2]))


if __name__ == "__main__":
    if sys.argv[1] == "book":
        book(sys.argv[2])
    else:
        check(sys.argv[3], [float(x) for x in sys.argv[4:8]] if len(sys.argv) > 7 else None)
