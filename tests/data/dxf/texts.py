#!/usr/bin/python3
"""Prints the texts of a DXF file, those of dimensions and block references included:
"x y text" with four decimals, one a line. Exits 1 when the file fails to load.
Run with Debian's python3 (python3-ezdxf): texts.py FILE
"""
import sys

import ezdxf

try:
    doc = ezdxf.readfile(sys.argv[1])
except Exception as e:  # noqa: BLE001 - any failure to load is a failure
    print("LOAD-ERROR", e)
    sys.exit(1)


def walk(entity):
    kind = entity.dxftype()
    if kind == "TEXT":
        p = entity.dxf.insert
        print("%.4f %.4f %s" % (p.x, p.y, entity.plain_text()))
    elif kind == "MTEXT":
        p = entity.dxf.insert
        print("%.4f %.4f %s" % (p.x, p.y, entity.plain_text().replace("\n", " ")))
    elif kind in ("DIMENSION", "INSERT"):
        try:
            for v in entity.virtual_entities():
                walk(v)
        except Exception:  # noqa: BLE001 - a dimension without its block has no texts
            pass


for e in doc.modelspace():
    walk(e)
