#!/usr/bin/python3
"""Loads each DXF file named on the command line with ezdxf and audits it.

Prints one line per file: its name, the audit's error count, the count of fixes, and the
entity kinds of model space with how many of each. Exits 1 when any file fails to load or has
audit errors. Run with Debian's python3 (python3-ezdxf).
"""
import collections
import sys

import ezdxf

bad = 0
for path in sys.argv[1:]:
    try:
        doc = ezdxf.readfile(path)
    except Exception as e:  # noqa: BLE001 - any failure to load is a failure
        print(path, "LOAD-ERROR", e)
        bad = 1
        continue
    auditor = doc.audit()
    kinds = collections.Counter(e.dxftype() for e in doc.modelspace())
    print(path, len(auditor.errors), len(auditor.fixes),
          " ".join("%s=%d" % kv for kv in sorted(kinds.items())))
    for err in auditor.errors:
        print("  error:", err.message)
    if auditor.errors:
        bad = 1
sys.exit(bad)
