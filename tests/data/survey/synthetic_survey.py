#!/usr/bin/env python3
"""A synthetic survey for the stations tests: known stations and points turned into reciprocal
polar readings (gon, slope distances, instrument and prism heights), written as the program's
stations list and readings files, with the true coordinates beside them.

    synthetic_survey.py FOLDER   writes FOLDER/SYN.STZ, the readings files and FOLDER/truth.txt
"""
import sys
import numpy as np

rho = np.pi / 200.0
rng = np.random.default_rng(20)
folder = sys.argv[1]

stations = {
    "S1": np.array([1000.0, 2000.0, 100.0]),
    "S2": np.array([1180.0, 2035.0, 104.2]),
    "S3": np.array([1320.0, 1890.0, 98.7]),
    "S4": np.array([1150.0, 1760.0, 101.9]),
}
orientation = {"S1": 0.0, "S2": 37.25, "S3": 312.5, "S4": 154.125}
hi = {"S1": 1.55, "S2": 1.48, "S3": 1.62, "S4": 1.50}
links = [("S1", "S2"), ("S2", "S3"), ("S3", "S4"), ("S4", "S1")]
points = {f"P{i}": np.array([1000 + rng.uniform(0, 350), 1750 + rng.uniform(0, 300), 95 + rng.uniform(0, 12)])
          for i in range(1, 13)}
seen_from = {name: sorted(stations, key=lambda s: np.hypot(*(stations[s][:2] - p[:2])))[:2] for name, p in points.items()}


def reading(station, target, hp):
    # The instrument sits hi above the station, the prism hp above the target.
    d = target + np.array([0, 0, hp]) - (stations[station] + np.array([0, 0, hi[station]]))
    s = np.linalg.norm(d)
    azimuth = np.arctan2(d[0], d[1]) / rho % 400.0
    zenith = np.arccos(d[2] / s) / rho
    hz = (azimuth - orientation[station]) % 400.0
    return hz, zenith, s


def cells(n, name, hz, z, s, hp):
    return [str(n), name, f"{hz:.5f}", f"{z:.5f}", f"{s:.3f}", f"{hp:.3f}", "NN", ""]


# Only the origin's position and orientation are given; the others start at zero.
with open(f"{folder}/SYN.STZ", "w", newline="") as f:
    for n, name in enumerate(stations, 1):
        e, nn, q = stations[name] if name == "S1" else (0.0, 0.0, 0.0)
        az = orientation[name] if name == "S1" else 0.0
        f.write("\r\n".join([str(n), name, f"{hi[name]:.3f}", "760.000", "20.000", f"{e:.3f}", f"{nn:.3f}",
                             f"{q:.3f}", f"{az:.5f}", ""]) + "\r\n")
for name in stations:
    rows = []
    for a, b in links:
        other = b if a == name else a if b == name else None
        if other:
            rows.append((other, *reading(name, stations[other], 1.30), 1.30))
    for p, seen in seen_from.items():
        if name in seen:
            rows.append((p, *reading(name, points[p], 1.70), 1.70))
    with open(f"{folder}/SYN.^STAZ##{name}", "w", newline="") as f:
        for n, row in enumerate(rows, 1):
            f.write("\r\n".join(cells(n, *row)) + "\r\n")
with open(f"{folder}/truth.txt", "w") as f:
    for name, p in list(stations.items()) + list(points.items()):
        f.write(f"{name} {p[0]:.6f} {p[1]:.6f} {p[2]:.6f}\n")
    for name, o in orientation.items():
        f.write(f"@{name} {o:.6f}\n")

# The resection of S3 from three points it reads, in clockwise order of their readings, and
# Hansen's problem for S2 and S3 on P1, P2 (angles between the directions each station reads).
def ordered(station, names):
    return sorted(names, key=lambda p: reading(station, points[p], 1.70)[0])


with open(f"{folder}/resection.txt", "w") as f:
    chosen = ordered("S3", [p for p, seen in seen_from.items() if "S3" in seen][:3])
    for p in chosen:
        hz, z, s = reading("S3", points[p], 1.70)
        e, n, q = points[p]
        f.write(f"{p} {e:.6f} {n:.6f} {q:.6f} {hz:.6f} {z:.6f} {s:.6f} 1.700\n")
    e, n, q = stations["S3"]
    f.write(f"S3 {e:.6f} {n:.6f} {q + hi['S3']:.6f} {orientation['S3']:.6f}\n")
