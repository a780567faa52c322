#!/usr/bin/env python3
"""Writes and reads symbol library files record by record, from the 132-byte record layout
alone (nothing of the program's own code), so that the program's reader and writer are checked
against an independent one.

  simfile.py write PATH   writes the fixture library described in FIXTURE
  simfile.py read PATH    prints one line per record:
      HEADER version text | HEAD layer name | END layer | LINE layer x1 y1 z1 x2 y2 z2 |
      TEXT layer x y z height angle text | TYPE n
"""
import struct
import sys

SIZE = 132


def record(layer=0, kind=0, p1=(0.0, 0.0, 0.0)):
    r = bytearray(SIZE)
    struct.pack_into('<i3db', r, 0, layer, *p1, kind)
    return r


def short_string(r, offset, room, text):
    data = text.encode('cp1252')[:room]
    struct.pack_into('<B', r, offset, len(data))
    r[offset + 1:offset + 1 + len(data)] = data


def header():
    r = record(kind=-128)
    struct.pack_into('<i', r, 29, 9)
    short_string(r, 33, 98, 'Zent 2.0 vettoriale')
    return r


def head(name, layer=0):
    r = record(layer, 126)
    short_string(r, 29, 80, name)
    return r


def end(layer=0):
    return record(layer, 127)


def line(a, b, layer=0):
    r = record(layer, 1, a)
    struct.pack_into('<3d', r, 29, *b)
    return r


def text(p, t, height=1.0, angle=0.0, layer=0):
    r = record(layer, 2, p)
    short_string(r, 29, 80, t)
    struct.pack_into('<2d', r, 110, height, angle)
    return r


# A stray line before the first symbol, two symbols (the first named in lower case, with a text
# field), and a last head that has no group end.
FIXTURE = [
    header(),
    line((-50, -50, 0), (-40, -40, 0), 9),
    head('casa', 1),
    line((0, 0, 0), (10, 0, 0), 2),
    line((10, 0, 0), (10, 5, 0), 2),
    text((1, 2, 0), 'NOME', 1.5, 0.0, 3),
    end(1),
    head('ALBERO'),
    line((0, 0, 0), (0, 3, 0), 4),
    end(),
    head('SENZAFINE'),
    line((0, 0, 0), (1, 1, 0), 5),
]


def describe(r):
    layer, x1, y1, z1, kind = struct.unpack_from('<i3db', r, 0)
    if kind in (-128,):
        version = struct.unpack_from('<i', r, 29)[0]
        n = r[33]
        return 'HEADER %d %s' % (version, r[34:34 + n].decode('cp1252'))
    if kind in (126, -126):
        n = min(r[29], 80)
        return 'HEAD %d %s' % (layer, r[30:30 + n].decode('cp1252'))
    if kind in (127, -127):
        return 'END %d' % layer
    if kind in (1, -1):
        x2, y2, z2 = struct.unpack_from('<3d', r, 29)
        return 'LINE %d %.6f %.6f %.6f %.6f %.6f %.6f' % (layer, x1, y1, z1, x2, y2, z2)
    if kind in (2, -2):
        n = min(r[29], 80)
        height, angle = struct.unpack_from('<2d', r, 110)
        return 'TEXT %d %.6f %.6f %.6f %.6f %.6f %s' % (layer, x1, y1, z1, height, angle, r[30:30 + n].decode('cp1252'))
    return 'TYPE %d' % kind


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ('write', 'read'):
        sys.stderr.write(__doc__)
        return 2
    path = sys.argv[2]
    if sys.argv[1] == 'write':
        with open(path, 'wb') as f:
            for r in FIXTURE:
                f.write(r)
        return 0
    with open(path, 'rb') as f:
        data = f.read()
    if len(data) % SIZE:
        sys.stderr.write('%s: %d bytes is not a whole number of records\n' % (path, len(data)))
        return 1
    for i in range(0, len(data), SIZE):
        print(describe(data[i:i + SIZE]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
