#!/usr/bin/python3
"""Reads a DXF with ezdxf: one line "<layer> <colour> <count>" for each layer of the layer table
that model-space entities stand on, sorted by name. Exits 1 when the file fails to load or the
audit finds errors. Run with Debian's python3 (python3-ezdxf).
"""
import collections
import sys

import ezdxf

try:
    doc = ezdxf.readfile(sys.argv[1])
except Exception as e:  # noqa: BLE001 - any failure to load is a failure
    print("LOAD-ERROR", e)
    sys.exit(1)
auditor = doc.audit()
for err in auditor.errors:
    print("error:", err.message)
counts = collections.Counter(e.dxf.layer for e in doc.modelspace())
for name in sorted(counts):
    layer = doc.layers.get(name) if doc.layers.has_entry(name) else None
    print(name, layer.dxf.color if layer is not None else "missing", counts[name])
sys.exit(1 if auditor.errors else 0)
