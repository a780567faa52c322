#!/usr/bin/env python3
"""Writes the drawing settings file shipped beside the program (data/terravox.WCP), the one a
new project and every profile or listing drawing start from: the engine's default layer table
(layer names "0" to "999" and "COMMENTI", red pens but for layers 1 to 6) on the default white
background of the drawing window, with the black grid and the default font and scales.

  make-settings-file.py PATH
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'drawing'))
import drawing_files  # noqa: E402  (the file layout, shared with the tests' independent reader)

WHITE = 0xFFFFFF
BLACK = 0x000000


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    tmp = sys.argv[1] + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(drawing_files.default_wcp(WHITE, BLACK))
    os.replace(tmp, sys.argv[1])
    return 0


if __name__ == '__main__':
    sys.exit(main())
