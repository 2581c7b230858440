#!/usr/bin/env python3
"""Writes a file:// module proxy tree of hostile answers into OUT.

Usage: hostile-proxy.py OUT. Each module under x.example/ shows one way a proxy can lie:
  zero, ctl    a zip entry whose name holds a NUL or a 0x01 byte
  dup          two zip entries of one name
  size         an entry whose declared size is smaller than its data
  crc          an entry whose CRC-32 does not match its data
  esc          a .info for v1.0.1 that answers a Version holding terminal escapes
  bigmod       a .mod of 17 MiB (a sparse file) and a .info of 2 MiB
  biglist      an @v/list of 17 MiB
  major        an @v/list for a v1 path that also names v2.0.0
  evil         a .mod whose module line holds a terminal escape
  latest       an @latest whose Version holds a terminal escape (and an empty list)
  foldparent   Sub/a.go beside sub/b.go: parent directories equal under case folding
  subgomod     a go.mod below the root (sub/go.mod)
  upgomod      GO.MOD at the root, and no go.mod
  unipath      an entry whose Info-ZIP Unicode Path field (0x7075) says b.go while both
               of its headers say a.go
  localname    an entry whose local header names c.go while the central directory says a.go
"""
import binascii
import io
import json
import os
import sys
import zipfile

OUT = sys.argv[1]
TIME = "2024-01-02T03:04:05Z"


def write(rel, data):
    p = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, "wb") as f:
        f.write(data)


def sparse(rel, size):
    p = os.path.join(OUT, rel)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, "wb") as f:
        f.truncate(size)


def version(path, ver, files, patch=None, root_gomod=True):
    """One version: .info, .mod, and a zip of files (name, data[, extra field]), with a
    go.mod at the root unless root_gomod is false, bytes patched afterwards."""
    base = path + "/@v/" + ver
    write(base + ".info", json.dumps({"Version": ver, "Time": TIME}).encode())
    gomod = ("module %s\n" % path).encode()
    write(base + ".mod", gomod)
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_STORED) as z:
        if root_gomod:
            z.writestr("%s@%s/go.mod" % (path, ver), gomod)
        for name, data, *extra in files:
            info = zipfile.ZipInfo("%s@%s/%s" % (path, ver, name), (2024, 1, 2, 3, 4, 6))
            if extra:
                info.extra = extra[0]
            z.writestr(info, data)
    data = buf.getvalue()
    if patch:
        data = patch(data)
    write(base + ".zip", data)
    lst = os.path.join(OUT, path, "@v", "list")
    with open(lst, "a") as f:
        f.write(ver + "\n")


GO = b"package p\n"

# Python's zip writer cuts names at a NUL: the name is written with a placeholder byte.
version("x.example/zero", "v1.0.0", [("a_b.go", GO)],
        lambda d: d.replace(b"/a_b.go", b"/a\x00b.go"))
version("x.example/ctl", "v1.0.0", [("a_b.go", GO)],
        lambda d: d.replace(b"/a_b.go", b"/a\x01b.go"))
version("x.example/dup", "v1.0.0", [("a.go", GO), ("b.go", GO)],
        lambda d: d.replace(b"/b.go", b"/a.go"))


def lie_size(d):
    # Both headers of the entry declare 4 bytes for its 10 bytes of data.
    name = b"x.example/size@v1.0.0/a.go"
    for sig, hdr, field in ((b"PK\x03\x04", 30, 22), (b"PK\x01\x02", 46, 24)):
        i = d.find(sig)
        while i >= 0:
            if d[i + hdr:i + hdr + len(name)] == name:
                d = d[:i + field] + (4).to_bytes(4, "little") + d[i + field + 4:]
            i = d.find(sig, i + 4)
    return d


version("x.example/size", "v1.0.0", [("a.go", GO)], lie_size)
version("x.example/crc", "v1.0.0", [("a.go", GO)],
        lambda d: d.replace(b"package p\n", b"package q\n"))

version("x.example/esc", "v1.0.0", [("a.go", GO)])
write("x.example/esc/@v/v1.0.1.info",
      json.dumps({"Version": "v1.0.1\x1b]0;PWNED\x07\x1b[2J", "Time": TIME}).encode())

version("x.example/bigmod", "v1.0.0", [("a.go", GO)])
sparse("x.example/bigmod/@v/v1.0.0.mod", 17 << 20)
sparse("x.example/bigmod/@v/v1.1.0.info", 2 << 20)
with open(os.path.join(OUT, "x.example/bigmod/@v/list"), "a") as f:
    f.write("v1.1.0\n")

os.makedirs(os.path.join(OUT, "x.example/biglist/@v"), exist_ok=True)
sparse("x.example/biglist/@v/list", 17 << 20)

version("x.example/major", "v1.0.0", [("a.go", GO)])
with open(os.path.join(OUT, "x.example/major/@v/list"), "a") as f:
    f.write("v2.0.0\n")

version("x.example/evil", "v1.0.0", [("a.go", GO)])
write("x.example/evil/@v/v1.0.0.mod", b'module "x.example/\\x1b[2Jevil"\n')

write("x.example/latest/@v/list", b"")
write("x.example/latest/@latest",
      json.dumps({"Version": "v1.0.0\x1b[2J", "Time": TIME}).encode())

version("x.example/foldparent", "v1.0.0", [("Sub/a.go", GO), ("sub/b.go", GO)])
version("x.example/subgomod", "v1.0.0", [("a.go", GO), ("sub/go.mod", b"module x.example/sub\n")])
version("x.example/upgomod", "v1.0.0", [("GO.MOD", b"module x.example/upgomod\n"), ("a.go", GO)],
        root_gomod=False)


def unicode_path(header_name, unicode_name):
    # Info-ZIP Unicode Path: version 1, the CRC-32 of the header's name, the name to use.
    data = b"\x01" + binascii.crc32(header_name.encode()).to_bytes(4, "little") + \
        unicode_name.encode()
    return b"\x75\x70" + len(data).to_bytes(2, "little") + data


version("x.example/unipath", "v1.0.0",
        [("a.go", GO, unicode_path("x.example/unipath@v1.0.0/a.go", "x.example/unipath@v1.0.0/b.go"))])
# The name comes first in the local header: only that one is changed.
version("x.example/localname", "v1.0.0", [("a.go", GO)],
        lambda d: d.replace(b"/a.go", b"/c.go", 1))
