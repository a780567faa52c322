"""Checks areas and dividers of contours against shapely.

Each input line is one case, fields separated by ';':
  vertices (E,N pairs joined by spaces); the area computed; then, when a divider was found,
  its ends E1,N1 and E2,N2 and the area asked for on the divider's right side; then the area
  of the reversed row (the rest of the contour) and where the two rows' letters stand (E,N
  each): the first inside the part right of the divider, the second inside the rest.
Prints one line per failure; the exit code is the number of failures (at most 100).
"""
import sys

from shapely.geometry import LineString, Point, Polygon
from shapely.ops import split


def main(path):
    failures = 0
    cases = 0
    cuts = 0
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line:
                continue
            fields = line.split(';')
            points = [tuple(map(float, p.split(','))) for p in fields[0].split()]
            polygon = Polygon(points)
            area = float(fields[1])
            cases += 1
            if abs(area - polygon.area) > 1e-6 * polygon.area:
                print(f"case {number}: area {area} shapely {polygon.area}")
                failures += 1
            if len(fields) < 5 or not fields[2]:
                continue
            cuts += 1
            a = tuple(map(float, fields[2].split(',')))
            b = tuple(map(float, fields[3].split(',')))
            asked = float(fields[4])
            dx, dy = b[0] - a[0], b[1] - a[1]
            length = (dx * dx + dy * dy) ** 0.5
            ux, uy = dx / length, dy / length
            # The chord ends lie on the boundary: the cutting line reaches a little past them.
            line_ = LineString([(a[0] - 0.01 * ux, a[1] - 0.01 * uy), (b[0] + 0.01 * ux, b[1] + 0.01 * uy)])
            right = 0.0
            right_pieces, left_pieces = [], []
            for piece in split(polygon, line_).geoms:
                p = piece.representative_point()
                if dx * (p.y - a[1]) - dy * (p.x - a[0]) < 0:
                    right += piece.area
                    right_pieces.append(piece)
                else:
                    left_pieces.append(piece)
            if abs(right - asked) > 0.001:
                print(f"case {number}: right of the divider {right} asked {asked}")
                failures += 1
            if len(fields) < 8:
                continue
            rest = float(fields[5])
            if abs(rest - (polygon.area - right)) > 0.001:
                print(f"case {number}: the rest is {polygon.area - right}, row says {rest}")
                failures += 1
            for label, pieces, name in ((fields[6], right_pieces, 'a'), (fields[7], left_pieces, 'b')):
                point = Point(tuple(map(float, label.split(','))))
                if not any(piece.contains(point) for piece in pieces):
                    print(f"case {number}: letter {name} at {label} is not inside its part")
                    failures += 1
    print(f"{cases} cases, {cuts} dividers")
    return min(failures, 100)


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
