#!/usr/bin/python3
"""Prints the lines ezdxf's plain_text() makes of every MTEXT of a DXF file's model space, in
the reader's terms: each line trimmed, empty ones left out, cut to 79 characters. Run with
Debian's python3 (python3-ezdxf).
"""
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
out = []
for e in doc.modelspace().query("MTEXT"):
    for line in e.plain_text(split=True):
        line = line.strip()
        if line:
            out.append(line[:79])
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
