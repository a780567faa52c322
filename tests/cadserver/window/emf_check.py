#!/usr/bin/env python3
"""Walks the records of an enhanced metafile and prints what a reader sees, as JSON.

Checked: the header record (type 1, the " EMF" signature, the byte and record counts that the
file really has), every record's size a multiple of 4 inside the file, EMR_EOF last. Reported:
the header's bounds and frame, the colours of the pens and brushes created."""
import json
import struct
import sys

EMR_HEADER, EMR_EOF = 1, 14
EMR_CREATEPEN, EMR_CREATEBRUSHINDIRECT, EMR_EXTCREATEPEN = 38, 39, 95


def main(path):
    data = open(path, "rb").read()
    out = {"ok": False}
    if len(data) < 88:
        print(json.dumps(out))
        return
    rtype, rsize = struct.unpack_from("<II", data, 0)
    bounds = struct.unpack_from("<4i", data, 8)
    frame = struct.unpack_from("<4i", data, 24)
    signature, version, nbytes, nrecords = struct.unpack_from("<IIII", data, 40)
    out.update(header=rtype == EMR_HEADER, signature=signature == 0x464D4520, bounds=bounds, frame=frame,
               nbytes=nbytes == len(data))
    pens, brushes, types = [], [], []
    at = 0
    sizes_ok = True
    while at + 8 <= len(data):
        t, size = struct.unpack_from("<II", data, at)
        if size < 8 or size % 4 or at + size > len(data):
            sizes_ok = False
            break
        types.append(t)
        if t == EMR_CREATEPEN:
            pens.append(struct.unpack_from("<I", data, at + 24)[0])
        elif t == EMR_EXTCREATEPEN:
            pens.append(struct.unpack_from("<I", data, at + 8 + 4 + 16 + 12)[0])
        elif t == EMR_CREATEBRUSHINDIRECT:
            style, colour = struct.unpack_from("<II", data, at + 12)
            if style != 1:  # a hollow brush has no colour to speak of
                brushes.append(colour)
        at += size
    out.update(sizes=sizes_ok and at == len(data), records=len(types) == nrecords, last=types[-1] if types else None,
               pens=pens, brushes=brushes, count=len(types))
    out["ok"] = all([out["header"], out["signature"], out["nbytes"], out["sizes"], out["records"], out["last"] == EMR_EOF])
    print(json.dumps(out))


if __name__ == "__main__":
    main(sys.argv[1])
