#!/usr/bin/python3
"""Prints the geometry ezdxf reads from a DXF file, one line per record in the reader's terms
(the same form as the fixtures' .expected files). Run with Debian's python3 (python3-ezdxf).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ezdxf  # noqa: E402
from make_fixtures import Dump  # noqa: E402

doc = ezdxf.readfile(sys.argv[1])
d = Dump()
for e in doc.modelspace():
    d.entity(e, True)
print("\n".join(d.lines))
