#!/usr/bin/python3
"""Counts the model-space entities of a DXF file by layer and kind, after ezdxf's audit.

Prints "errors N" and then one line "<layer> <KIND> <count>" per pair, sorted. Exits 1 when the
file fails to load or the audit finds errors. Run with Debian's python3 (python3-ezdxf).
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
print("errors", len(auditor.errors))
for err in auditor.errors:
    print("  error:", err.message)
counts = collections.Counter((e.dxf.layer, e.dxftype()) for e in doc.modelspace())
for (layer, kind), n in sorted(counts.items()):
    print(layer, kind, n)
sys.exit(1 if auditor.errors else 0)
