#!/usr/bin/python3
"""Layer colours as ezdxf sees them. Run with Debian's python3 (python3-ezdxf).

coloured_layers.py write OUT: writes an R2000 DXF whose layers carry standard colours that are
neither the first nine nor black or white (ARANCIO 30, VERDE 94, AZZURRO 140, BLU 174 and
SPENTO 30 turned off), one line on each.
coloured_layers.py read FILE: one line "<layer> <number> <red> <green> <blue>" for each layer of
the file's table whose colour number (turned off or not) is a hue, 1-6 or 10-249, the colour being ezdxf's
standard colour of that number (programs differ on the greys, 7-9 and 250-255).
"""
import sys

import ezdxf
from ezdxf.colors import DXF_DEFAULT_COLORS, int2rgb

if sys.argv[1] == "write":
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i, (name, colour) in enumerate([("ARANCIO", 30), ("VERDE", 94), ("AZZURRO", 140), ("BLU", 174), ("SPENTO", 30)]):
        layer = doc.layers.add(name, color=colour)
        if name == "SPENTO":
            layer.off()
        msp.add_line((0, i), (10, i), dxfattribs={"layer": name})
    doc.saveas(sys.argv[2])
else:
    doc = ezdxf.readfile(sys.argv[2])
    for layer in doc.layers:
        n = abs(layer.dxf.color)
        if 1 <= n <= 6 or 10 <= n <= 249:
            r, g, b = int2rgb(DXF_DEFAULT_COLORS[n])
            print(layer.dxf.name, n, r, g, b)
