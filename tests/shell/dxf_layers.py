#!/usr/bin/env python3
"""Reads a DXF with ezdxf: prints the audit's error count, then "layer count" for each layer of
the model space that holds entities, sorted by layer name."""
import collections
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
counts = collections.Counter(e.dxf.layer for e in doc.modelspace())
for layer in sorted(counts):
    print(layer, counts[layer])
