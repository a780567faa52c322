#!/usr/bin/env python3
"""Writes the structural sibling's tables used by the table reader tests into the folder given.

The records are built field by field from the tables' layouts, independently of the reader:
"ascem.dat" (count, then 96-byte sections), "PROFILI.dat" (111-byte profiles, ending in a partial
record), "PROFILI1.dat" (100-byte extras) and "matsteel.dat" (82-byte materials).
"""

import math
import os
import struct
import sys

# Dimension fields and extra pair per profile type.
LAYOUT = {}
for types, q, extra in [((4, 11, 22), 7, False), ((5, 20, 21), 9, False), ((6,), 6, False), ((7,), 7, True),
                        ((8, 12), 4, False), ((9, 10, 23), 5, False), ((13,), 2, False), ((14, 15), 8, False),
                        ((16, 17), 10, False), ((18, 19), 8, True)]:
    for t in types:
        LAYOUT[t] = (q, extra)


def concrete(kind, a=0.0, b=0.0, c=0.0, d=0.0):
    rec = struct.pack("<5f", kind, a, b, c, d)
    return rec + b"\x55" * (96 - len(rec))


def profile(flag, ptype, name, dims, props, extra=(0.0, 0.0), q=None):
    """dims: d1..d(q-1), the last one the material number; props: p1..p14."""
    if q is None:
        q, has_extra = LAYOUT[ptype]
    else:
        has_extra = False
    e = 8 if has_extra else 0
    assert len(dims) == q - 1 and len(props) == 14
    rec = bytearray(b"\xaa" * 111)
    struct.pack_into("<hh", rec, 0, flag, ptype)
    if has_extra:
        struct.pack_into("<2f", rec, 44 - 4 * q - e, *extra)
    rec[44 - 4 * q:59 - 4 * q] = name.encode("cp1252").ljust(15, b" ")
    struct.pack_into("<%df" % (q - 1), rec, 59 - 4 * q, *dims)
    struct.pack_into("<14f", rec, 55, *props)
    return bytes(rec)


def extras(at10, at26, at38):
    rec = bytearray(100)
    struct.pack_into("<f", rec, 10, at10)
    struct.pack_into("<f", rec, 26, at26)
    struct.pack_into("<f", rec, 38, at38)
    return bytes(rec)


def material(at2, at10, cls, at30):
    rec = bytearray(82)
    for off, v in ((2, at2), (10, at10), (18, cls), (30, at30)):
        struct.pack_into("<f", rec, off, v)
    return bytes(rec)


def props(**given):
    p = [0.0] * 14
    for k, v in given.items():
        p[int(k[1:]) - 1] = v
    return p


def main(folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "ascem.dat"), "wb") as f:
        f.write(struct.pack("<h", 3) + b"\x00" * 94)
        f.write(concrete(1.0, 30.5, 49.5))
        f.write(concrete(2.0, 10.25, 10.25, 10.0, 40.5))
        f.write(concrete(3.0, 1.0, 2.0))

    halves = props(p1=0.0625, p2=1.03125, p3=1.09375, p5=2.5, p6=3.25, p9=4.75)
    rows = [
        # 1: type 4, thickness max(d3, d4) = 8
        (profile(1, 4, "HEA 100", [96.0, 100.0, 5.0, 8.0, 12.0, 1.0], halves), extras(0.03125, 7.25, 0.0)),
        # 2: type 7 with its extra pair, thickness d3 = 40
        (profile(1, 7, "L 120x80x40", [120.0, 80.0, 40.0, 1.0, 2.0, 1.0], halves, extra=(9.0, 9.0)),
         extras(1.5, 2.5, 0.0)),
        # 3: empty slot
        (profile(0, 4, "VUOTO", [1.0] * 6, props()), extras(0.0, 0.0, 0.0)),
        # 4: type 13, turned by 0.5 rad
        (profile(1, 13, "TONDO", [2.0], props(p1=1.0, p2=2.0, p6=10.0, p7=20.0, p9=30.0, p10=50.0)),
         extras(11.0, 12.0, 0.5)),
        # 5: a type without a layout
        (profile(1, 3, "STRANO", [1.0] * 6, props(), q=7), extras(0.0, 0.0, 0.0)),
        # 6: material number 0
        (profile(1, 8, "SENZA MAT", [50.0, 6.0, 0.0], props(p1=1.0)), extras(0.0, 0.0, 0.0)),
        # 7: type 8, A = B = d1, thickness d2
        (profile(1, 8, "TUBO 60", [60.0, 45.0, 2.0], props(p1=3.0)), extras(0.0, 0.0, 0.0)),
    ]
    with open(os.path.join(folder, "PROFILI.dat"), "wb") as f:
        for rec, _ in rows:
            f.write(rec)
        f.write(profile(1, 8, "MOZZO", [60.0, 45.0, 2.0], props())[:50])
    with open(os.path.join(folder, "PROFILI1.dat"), "wb") as f:
        for _, ext in rows:
            f.write(ext)
    with open(os.path.join(folder, "matsteel.dat"), "wb") as f:
        f.write(material(2100000.0, 0.25, 1.0, 7850.0))
        f.write(material(2000000.0, 0.5, 8.6, 7800.0))

    # The type-13 moments the reader must give, in float32 inputs.
    a = struct.unpack("<f", struct.pack("<f", 0.5))[0]
    c2, s2 = math.cos(a) ** 2, math.sin(a) ** 2
    print("%.4f %.4f" % (round((c2 * 10 + s2 * 20) * 1e4) / 1e4, round((c2 * 30 + s2 * 50) * 1e4) / 1e4))


if __name__ == "__main__":
    main(sys.argv[1])
