#!/usr/bin/env python3
"""Checks a ppc64le run-time object with the cross binutils: a relocatable 64-bit
little-endian PowerPC file, its external symbols, defined and undefined (as nm -g prints
their kinds and names), equal to a golden list, and the entries of its initialisation and finalisation arrays naming the given
functions.

Usage: check-object.py BINUTILS_PREFIX OBJECT GOLDEN [--init NAME] [--fini NAME]"""
import argparse
import re
import subprocess
import sys


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def main():
    p = argparse.ArgumentParser()
    p.add_argument("prefix")
    p.add_argument("object")
    p.add_argument("golden")
    p.add_argument("--init", action="append", default=[])
    p.add_argument("--fini", action="append", default=[])
    a = p.parse_args()
    problems = []

    header = run(a.prefix + "readelf", "-hW", a.object)
    for want in ("ELF64", "little endian", "REL (Relocatable file)", "PowerPC64"):
        if want not in header:
            problems.append(f"header lacks {want!r}")

    symbols = [" ".join(line.split()[-2:])
               for line in run(a.prefix + "nm", "-g", a.object).splitlines()]
    addresses = {}
    for line in run(a.prefix + "nm", a.object).splitlines():
        parts = line.split()
        if len(parts) == 3:
            addresses[(int(parts[0], 16), parts[2])] = parts[1]
    golden = [l for l in open(a.golden).read().splitlines() if l and not l.startswith("#")]
    if sorted(symbols) != sorted(golden):
        extra = sorted(set(symbols) - set(golden))
        missing = sorted(set(golden) - set(symbols))
        problems.append(f"symbols differ from {a.golden}: extra {extra}, missing {missing}")

    relocs = run(a.prefix + "readelf", "-rW", a.object)
    for section, wanted in ((".init_array", a.init), (".fini_array", a.fini)):
        block = re.search(r"Relocation section '\.rela" + re.escape(section) +
                          r"'.*?\n(?:.*\n){1}((?:[0-9a-f]+ .*\n?)*)", relocs)
        named = []
        for line in (block.group(1).splitlines() if block else []):
            fields = line.split()
            target = " ".join(fields[4:])
            m = re.match(r"(\S+) \+ ([0-9a-f]+)$", target)
            if not m:
                continue
            sym, addend = m.group(1), int(m.group(2), 16)
            if sym == ".text":
                sym = next((n for (addr, n) in addresses if addr == addend and
                            addresses[(addr, n)] in "tT"), sym)
            named.append(sym)
        if sorted(named) != sorted(wanted):
            problems.append(f"{section} names {named}, expected {wanted}")

    for p_ in problems:
        print(f"{a.object}: {p_}", file=sys.stderr)
    if problems:
        return 1
    print(f"{a.object}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
