#!/usr/bin/python3
"""Prints how many LINE entities of model space have the given plan length (within 0.01).

Usage: lines_of_length.py FILE LENGTH. Run with Debian's python3 (python3-ezdxf).
"""
import math
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
length = float(sys.argv[2])
print(sum(1 for e in doc.modelspace().query("LINE")
          if abs(math.hypot(e.dxf.end.x - e.dxf.start.x, e.dxf.end.y - e.dxf.start.y) - length) < 0.01))
