#!/usr/bin/env python3
"""Source checksums against their byte images: runs `ada-probe checksum` on each text and
compares it with zlib's CRC-32 of the bytes the text is meant to contribute (xor FFFFFFFF:
the checksum starts from all ones and is never inverted), then checks the pairs that must
agree or differ. Usage: cases.py ADA_PROBE WORK_DIR. Prints one line per failure and
"N passed, N failed"; exits 1 on any failure."""
import os
import subprocess
import sys
import zlib

# (text, byte image): strings are their bytes, integers single bytes (5 after an identifier
# or reserved word, 0 after an integer literal, 1 after a real literal).
IMAGES = [
    ("package P is end P;", ["package", 5, "p", 5, "is", 5, "end", 5, "p", 5, ";"]),
    ("X := 16#ff#;", ["x", 5, ":=", "16#ff#", 0, ";"]),
    ("1_000", ["1000", 0]),
    ("16#F_F#", ["16#f_f#", 0]),
    ("16:Ab:", ["16:ab:", 0]),
    ("1.0E5", ["1.0e5", 1]),
    ("2#1.1#E+4", ["2#1.1#e+4", 1]),
    ("'A'", ["'A'"]),
    ('"Ab""c"', ['"Ab""c"']),
    ("( x )", ["(x", 5, ")"]),
    ("[ x ]", ["x", 5]),
    ("X : = 1;", ["x", 5, ":", "1", 0, ";"]),
    ("pragma Pure (P);", ["pragma", 5, "pure", 5, "(p", 5, ");"]),
    ("#if X then\nY;\n#end if;\n", ["y", 5, ";"]),
    (".5", [".5", 0]),
    ("%a\"b%", ["%ab%"]),
    ("A'First", ["a", 5, "'first", 5]),
    ("A && B", ["a", 5, "&b", 5]),
    ("A /= B", ["a", 5, "/=b", 5]),
    ("A < = B", ["a", 5, "<b", 5]),
    ("A -> B", ["a", 5, "b", 5]),
    ("X := @;", ["x", 5, ":=@;"]),
    ("Put ('x');", ["put", 5, "('x');"]),
    ("A_B__C", ["a_b__c", 5]),
    ('S := "["0430"]";', ["s", 5, ':="', 0x04, 0x30, '";']),
    ('["0430"]x["0301"]', [0x04, 0x10, "x", 0x03, 0x01, 5]),
    ('z["00E9"]', ["z", 0xE9, 5]),
    ("  -- only a comment\n\n\t\n", []),
    ("", []),
]

# (text, text, whether their checksums agree).
PAIRS = [
    ("package P is end P;", "PACKAGE p\n  IS  -- a comment\nEnd   P ;", True),
    ("1_000", "1000", True),
    ("16#F_F#", "16#FF#", False),
    ("1.0E5", "1.0e5", True),
    ("16#AB#", "16#ab#", True),
    ("C := 'a';", "C := 'A';", False),
    ('S := "a";', 'S := "A";', False),
    ("( x )", "[ x ]", False),
    ("X := 1;", "X:=1;", True),
    ("X := 1;", "X : = 1;", False),
    ("package P is end P;", "package P is pragma Pure; end P;", False),
    ("", "", False),
    ("-- one comment", "-- another", False),
]


def image_bytes(image):
    out = bytearray()
    for piece in image:
        out += piece.encode("latin-1") if isinstance(piece, str) else bytes([piece])
    return bytes(out)


def main():
    probe, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    texts = [t for t, _ in IMAGES] + [t for a, b, _ in PAIRS for t in (a, b)]
    names = {}
    for i, text in enumerate(dict.fromkeys(texts)):
        name = "c%d.adb" % i
        with open(os.path.join(work, name), "w", encoding="latin-1") as f:
            f.write(text)
        names[text] = name
    out = subprocess.run([probe, "checksum"] + list(names.values()), cwd=work, check=True,
                         capture_output=True, text=True).stdout.splitlines()
    sums = {}
    for line in out:
        fields = line.split()
        if fields[0].endswith(".adb"):
            sums[fields[0]] = int(fields[1], 16)
    passed = failed = 0
    for text, image in IMAGES:
        want = zlib.crc32(image_bytes(image)) ^ 0xFFFFFFFF
        got = sums[names[text]]
        if got == want:
            passed += 1
        else:
            failed += 1
            print("FAIL %r: %08X, image gives %08X" % (text, got, want))
    for a, b, agree in PAIRS:
        pair = subprocess.run([probe, "checksum", names[a], names[b]], cwd=work, check=True,
                              capture_output=True, text=True).stdout
        if ("agree 1" in pair) == agree:
            passed += 1
        else:
            failed += 1
            print("FAIL %r and %r should %s" % (a, b, "agree" if agree else "differ"))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
