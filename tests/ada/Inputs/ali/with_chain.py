#!/usr/bin/env python3
"""Writes u0.ali .. u{N-1}.ali in the current directory: each unit withs the next."""
import sys

HEADER = 'V "VOLE Lib v16"\nP\nR ' + "n" * 110 + "\n"
n = int(sys.argv[1])
for i in range(n):
    with_line = "W u%d%%s u%d.ads u%d.ali\n" % (i + 1, i + 1, i + 1) if i + 1 < n else ""
    with open("u%d.ali" % i, "w") as f:
        f.write(HEADER + "U u%d%%s u%d.ads 0123abcd\n" % (i, i) + with_line +
                "D u%d.ads 20261221093000 00000001\n" % i)
