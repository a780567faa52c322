#!/usr/bin/python3
"""Writes a small DXF block for the engine's block tests with ezdxf.

Usage: /usr/bin/python3 make_block.py <path> [x0 y0]
The file holds, on layer "BLK", a line from (x0, y0) to (x0 + 10, y0) and a line from (x0, y0)
to (x0, y0 + 5), and after "EOF" the extents line the engine's own writer appends (four fields
of 20 characters: x0, x1, y1, y0), so that the block's base point is its lower extents corner.
Run with Debian's python3 (python3-ezdxf).
"""
import sys

import ezdxf

path = sys.argv[1]
x0 = float(sys.argv[2]) if len(sys.argv) > 2 else 100.0
y0 = float(sys.argv[3]) if len(sys.argv) > 3 else 50.0
doc = ezdxf.new("R12")
doc.layers.add("BLK")
msp = doc.modelspace()
msp.add_line((x0, y0), (x0 + 10, y0), dxfattribs={"layer": "BLK"})
msp.add_line((x0, y0), (x0, y0 + 5), dxfattribs={"layer": "BLK"})
doc.saveas(path)
with open(path, "a", encoding="ascii") as f:
    f.write("".join("%20.6f" % v for v in (x0, x0 + 10, y0 + 5, y0)) + "\n")
