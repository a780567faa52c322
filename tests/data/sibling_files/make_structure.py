#!/usr/bin/env python3
"""A structural program's project folder, as the exchange reads it, written from the layouts:

    make_structure.py FOLDER

FOLDER/JOINT.dat   12 records of 30 bytes: float32 X at 0, float32 Y at 4 (metres, local axes),
                   int16 joint number at 28, the other bytes zero; the joints are the columns of
                   a 12 x 9 m building on a 4 x 3 grid, numbered 1..12 row by row
FOLDER/file3d.dat  float32 record count (12.0) at 0, then 12 bytes of the program's own
FOLDER/spaz3ds.dxf the building's 3D drawing in centimetres (ezdxf): the columns as 3D lines,
                   the roof slab at 600 cm as one 3DFACE
"""
import os
import struct
import sys

import ezdxf

XS = (0.0, 4.0, 8.0, 12.0)
YS = (0.0, 4.5, 9.0)
HEIGHT_CM = 600.0


def joints():
    n = 0
    for y in YS:
        for x in XS:
            n += 1
            yield n, x, y


def main(folder):
    os.makedirs(folder, exist_ok=True)
    records = b""
    for number, x, y in joints():
        record = bytearray(30)
        struct.pack_into("<ff", record, 0, x, y)
        struct.pack_into("<h", record, 28, number)
        records += bytes(record)
    with open(os.path.join(folder, "JOINT.dat"), "wb") as f:
        f.write(records)
    with open(os.path.join(folder, "file3d.dat"), "wb") as f:
        f.write(struct.pack("<f", float(len(records) // 30)) + bytes(12))

    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for _, x, y in joints():
        msp.add_line((x * 100, y * 100, 0), (x * 100, y * 100, HEIGHT_CM), dxfattribs={"layer": "PILASTRI"})
    corners = [(XS[0], YS[0]), (XS[-1], YS[0]), (XS[-1], YS[-1]), (XS[0], YS[-1])]
    msp.add_3dface([(x * 100, y * 100, HEIGHT_CM) for x, y in corners], dxfattribs={"layer": "SOLAIO"})
    doc.saveas(os.path.join(folder, "spaz3ds.dxf"))


if __name__ == "__main__":
    main(sys.argv[1])
