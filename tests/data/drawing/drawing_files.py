#!/usr/bin/env python3
"""Independent reader and writer of the native drawing files, for the tests.

  drawing_files.py dump FILE   decodes a record file (.DIS/.SIM) or a settings file (.WCP)
  drawing_files.py make DIR    writes the fixture files of tests/data/drawing

Written from the file layouts with Python's struct module only; it shares no code with the
program.
"""
import os
import struct
import sys

RECORD = 132


def text_at(rec, offset, room):
    n = min(rec[offset], room, len(rec) - offset - 1)
    return rec[offset + 1:offset + 1 + n].decode('cp1252')


def point(rec, offset):
    return struct.unpack_from('<3d', rec, offset)


def fmt(values):
    return ','.join('%.17g' % v for v in values)


def dump_records(data):
    n, trailing = divmod(len(data), RECORD)
    print('records %d trailing %d' % (n, trailing))
    for i in range(n):
        rec = data[i * RECORD:(i + 1) * RECORD]
        layer, = struct.unpack_from('<i', rec, 0)
        typ, = struct.unpack_from('<b', rec, 28)
        line = '%d type=%d layer=%d' % (i, typ, layer)
        a = abs(typ)
        if typ == -128:
            version, = struct.unpack_from('<i', rec, 29)
            line += ' version=%d text=%s' % (version, text_at(rec, 33, 98))
        elif a == 1:
            line += ' p1=%s p2=%s' % (fmt(point(rec, 4)), fmt(point(rec, 29)))
        elif a == 2:
            h, ang = struct.unpack_from('<2d', rec, 110)
            line += ' p1=%s text=%s height=%.17g angle=%.17g' % (fmt(point(rec, 4)), text_at(rec, 29, 80), h, ang)
        elif a == 4:
            fill, flags = rec[101], rec[102]
            r, s, w = struct.unpack_from('<3d', rec, 103)
            line += ' p1=%s p2=%s p3=%s p4=%s fill=%d flags=%d radius=%.17g start=%.17g sweep=%.17g' % (
                fmt(point(rec, 4)), fmt(point(rec, 29)), fmt(point(rec, 53)), fmt(point(rec, 77)),
                fill, flags, r, s, w)
        elif a == 126:
            owner, = struct.unpack_from('<i', rec, 110)
            word, = struct.unpack_from('<h', rec, 114)
            line += ' name=%s owner=%d flags=%d' % (text_at(rec, 29, 80), owner, word)
        elif a == 123:
            line += ' p1=%s p2=%s p3=%s p4=%s' % (fmt(point(rec, 4)), fmt(point(rec, 29)),
                                                  fmt(point(rec, 53)), fmt(point(rec, 77)))
        print(line)


WCP_TAIL = '<ii2d60si3d3ddB'


def dump_wcp(data):
    print('size %d' % len(data))
    print('id %s' % text_at(data, 0, 79))
    for i in (0, 1, 6, 7, 999):
        off = 80 + i * 64
        lay = data[off:off + 64]
        pen, = struct.unpack_from('<i', lay, 44)
        width, = struct.unpack_from('<i', lay, 52)
        brush, = struct.unpack_from('<i', lay, 56)
        print('layer %d name=%s pen=%d pstyle=%d width=%d brush=%d bstyle=%d on=%d' % (
            i, text_at(lay, 0, 40), pen, lay[48], width, brush, lay[60], lay[61]))
    (bg, fg, grid, th, font, dec, dims, dxfs, half, rx, ry, rz, rs,
     show) = struct.unpack_from(WCP_TAIL, data, 80 + 64000)
    height, = struct.unpack_from('<i', font, 0)
    face = font[28:].split(b'\0')[0].decode('cp1252')
    print('colours %d %d' % (bg, fg))
    print('grid %.17g text %.17g' % (grid, th))
    print('font %d %d %s' % (height, font[27], face))
    print('dimensions %d %.17g' % (dec, dims))
    print('dxfscale %.17g halfturn %.17g' % (dxfs, half))
    print('raster %s %.17g %d' % (fmt((rx, ry, rz)), rs, show))


def record(layer, typ, body=b''):
    rec = bytearray(RECORD)
    struct.pack_into('<i', rec, 0, layer)
    struct.pack_into('<b', rec, 28, typ)
    return rec


def header_record():
    rec = record(0, -128)
    struct.pack_into('<i', rec, 29, 9)
    text = b'Zent 2.0 vettoriale'
    rec[33] = len(text)
    rec[34:34 + len(text)] = text
    return bytes(rec)


def line_record(layer, p1, p2):
    rec = record(layer, 1)
    struct.pack_into('<3d', rec, 4, *p1)
    struct.pack_into('<3d', rec, 29, *p2)
    return bytes(rec)


def default_wcp(background, foreground):
    out = bytearray()
    ident = b'Default Cad'
    out += bytes([len(ident)]) + ident + bytes(80 - 1 - len(ident))
    pens = {1: 0x00FF00, 2: 0x00FFFF, 3: 0xFFFF00, 4: 0xFF0000, 5: 0xFF00FF, 6: 0x80FF80}
    for i in range(1000):
        lay = bytearray(64)
        name = b'COMMENTI' if i == 999 else str(i).encode()
        lay[0] = len(name)
        lay[1:1 + len(name)] = name
        struct.pack_into('<i', lay, 44, pens.get(i, 0x0000FF))
        lay[48] = 0
        struct.pack_into('<i', lay, 52, 2 if i == 999 else 1)
        struct.pack_into('<i', lay, 56, 0x00FF00 if i == 999 else 0x00FFFF)
        lay[60] = 7 if i == 999 else 5
        lay[61] = 1
        out += lay
    font = bytearray(60)
    struct.pack_into('<i', font, 0, -44)
    font[27] = 18
    face = b'Courier New'
    font[28:28 + len(face)] = face
    out += struct.pack(WCP_TAIL, background, foreground, 10.0, 1.0, bytes(font), 2, 1.0, 1.0, 180.0,
                       -100.0, -100.0, 0.0, 1.0, 0)
    assert len(out) == 64225
    return bytes(out)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, 'NEW_LINE.DIS'), 'wb') as f:
        f.write(header_record() + line_record(1, (1.0, 2.0, 0.0), (3.0, 4.0, 0.0)))
    with open(os.path.join(folder, 'TWO.DIS'), 'wb') as f:
        f.write(line_record(3, (0.0, 0.0, 0.0), (10.0, 0.0, 0.0)) +
                line_record(4, (10.0, 0.0, 0.0), (10.0, 10.0, 5.0)) + bytes(range(36)))
    with open(os.path.join(folder, 'DEFAULT.WCP'), 'wb') as f:
        f.write(default_wcp(0x000000, 0xFFFFFF))


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ('dump', 'make'):
        sys.exit(__doc__)
    if sys.argv[1] == 'make':
        make(sys.argv[2])
        return
    with open(sys.argv[2], 'rb') as f:
        data = f.read()
    if sys.argv[2].upper().endswith('.WCP'):
        dump_wcp(data)
    else:
        dump_records(data)


if __name__ == '__main__':
    main()
