#!/usr/bin/env python3
"""Writes the symbol library shipped beside the program (data/terravox.SIM), the one a new
project copies: the symbols of the default point codes, the station and north arrow of the
station drawings, the stake and arrow of the road drawings, the section level mark and the
plan manhole of the network axes.
Each symbol is about one unit across around its insertion point; a text equal to the field
name ("nome", or "NOME" for the station) takes the point's name when the symbol is placed.

  make-symbol-library.py PATH
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'sim'))
import simfile  # noqa: E402  (the record layout, shared with the tests' independent reader)

LAYER = 16


def polyline(points, closed=False):
    pts = list(points) + ([points[0]] if closed else [])
    return [simfile.line((a[0], a[1], 0.0), (b[0], b[1], 0.0), LAYER) for a, b in zip(pts, pts[1:])]


def regular(n, r, phase=0.0):
    return [(r * math.cos(phase + 2 * math.pi * k / n), r * math.sin(phase + 2 * math.pi * k / n)) for k in range(n)]


def cross(r):
    return polyline([(-r, 0), (r, 0)]) + polyline([(0, -r), (0, r)])


def xcross(r):
    return polyline([(-r, -r), (r, r)]) + polyline([(-r, r), (r, -r)])


def solid_triangle(a, b, c):
    # A three-corner face filled in the layer's pen colour, its three edges shown.
    r = simfile.record(LAYER, 4, (a[0], a[1], 0.0))
    simfile.struct.pack_into('<3d', r, 29, b[0], b[1], 0.0)
    simfile.struct.pack_into('<3d', r, 53, c[0], c[1], 0.0)
    simfile.struct.pack_into('<3d', r, 77, a[0], a[1], 0.0)
    r[101] = 2
    r[102] = 0x20 | 0x01 | 0x02 | 0x04
    return r


def field(name='nome', at=(0.6, 0.3)):
    return [simfile.text((at[0], at[1], 0.0), name, 1.0, 0.0, LAYER)]


def placement():
    # The group's own axes, as a stored group carries them: the identity.
    r = simfile.record(LAYER, 123)
    simfile.struct.pack_into('<9d', r, 29, 1, 0, 0, 0, 1, 0, 0, 0, 1)
    return r


def symbol(name, records):
    return [simfile.head(name, LAYER), placement()] + records + [simfile.end(0)]


def level_mark():
    # The section level mark: a base line and a triangle standing on the point.
    return (polyline([(-1, 0), (1, 0)]) + polyline([(0, 0), (-0.5, 0.8), (0.5, 0.8)], closed=True)
            + field(at=(0.7, 0.3)))


SYMBOLS = [
    ('QUOTASEZIONE', level_mark()),
    ('PUNTO', cross(0.5) + field()),
    ('STAZIONE', polyline(regular(3, 0.6, math.pi / 2), closed=True) + cross(0.2) + field('NOME', (0.7, 0.4))),
    ('FIDUCIARIO', polyline([(-0.4, -0.4), (0.4, -0.4), (0.4, 0.4), (-0.4, 0.4)], closed=True) + xcross(0.4) + field()),
    ('VERTICE', polyline(regular(3, 0.5, math.pi / 2), closed=True) + xcross(0.15) + field()),
    ('PUNTO2D', xcross(0.4) + field()),
    ('PUNTO1', polyline([(-0.4, -0.4), (0.4, -0.4), (0.4, 0.4), (-0.4, 0.4)], closed=True) + field()),
    ('PUNTO2', polyline(regular(4, 0.5), closed=True) + field()),
    ('PUNTO3', polyline(regular(8, 0.4), closed=True) + field()),
    ('PUNTO4', polyline(regular(8, 0.4), closed=True) + cross(0.4) + field()),
    ('NODO_HIDE', field()),
    ('CIGLIO1', polyline([(-0.5, 0), (0.5, 0)]) + polyline([(0, 0), (0, -0.4)]) + field()),
    ('CIGLIO2', polyline([(-0.5, 0), (0.5, 0)]) + polyline([(-0.3, 0), (-0.3, -0.4)]) + polyline([(0.3, 0), (0.3, -0.4)]) + field()),
    ('CIGLIO3', polyline([(-0.5, 0), (0, -0.5), (0.5, 0)]) + field()),
    ('SONDAGGIO', polyline(regular(12, 0.5), closed=True) + cross(0.5) + field()),
    ('PICCHETTO', polyline([(0, 0), (0, 1)]) + polyline([(0, 1), (0.5, 0.8), (0, 0.6)]) + field(at=(0.6, 0.0))),
    ('NORD', polyline([(0, -1), (0, 1)]) + polyline([(-0.3, 0.6), (0, 1), (0.3, 0.6)])
             + [simfile.text((-0.25, 1.2, 0.0), 'N', 0.5, 0.0, LAYER)]),
    # Upright at rotation 0, its tip on the insertion point: the profile sheets turn it by -90
    # degrees to point along the progressives.
    ('FRECCIAPIENA', [solid_triangle((0, 0), (-0.2, -0.6), (0.2, -0.6))]),
    # A manhole of a utility network in plan: its chamber with the cover inside.
    ('POZZETTO1', polyline([(-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5)], closed=True)
                  + polyline(regular(12, 0.3), closed=True) + field(at=(0.6, 0.5))),
]


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    records = [simfile.header()]
    for name, body in SYMBOLS:
        records += symbol(name, body)
    tmp = sys.argv[1] + '.tmp'
    with open(tmp, 'wb') as f:
        for r in records:
            f.write(r)
    os.replace(tmp, sys.argv[1])
    return 0


if __name__ == '__main__':
    sys.exit(main())
