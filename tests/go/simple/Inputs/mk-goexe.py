#!/usr/bin/env python3
# Writes an executable that carries module build information between the two markers, the
# way a program built in module mode does, inside other bytes.
# Usage: mk-goexe.py FILE
import os
import sys

START = bytes.fromhex("3077af0c9274080241e1c107e6d618e6")
END = bytes.fromhex("f932433186182072008242104116d8f2")
INFO = ("go\tgo1.18 kobgo 16\n"
        "path\texample.com/hello\n"
        "mod\texample.com/hello\t(devel)\t\n"
        "dep\texample.com/lib\tv1.2.3\th1:abc=\n"
        "dep\texample.com/old\tv0.1.0\n"
        "=>\t../old\t(devel)\n"
        "build\t-compiler=kobgo\n"
        "build\tCGO_ENABLED=1\n")
with open(sys.argv[1], "wb") as f:
    f.write(b"\x7fELF" + bytes(60) + START + INFO.encode() + END + bytes(16))
os.chmod(sys.argv[1], 0o755)
