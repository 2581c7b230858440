#!/usr/bin/env bash
# Regenerates the seeds of go_elf, go_archive and go_zip with the ppc64le cross binutils,
# zip and python3; go_macho, go_xcoff and the big archive seed are the hand-made fixtures
# of golib/debug/tests and golib/archive/tests. Run from the top of the tree.
set -eu
as=$(ls /usr/bin/powerpc64le-*linux-gnu-as | head -1)
ld=$(ls /usr/bin/powerpc64le-*linux-gnu-ld | head -1)
ar=$(ls /usr/bin/powerpc64le-*linux-gnu-ar | head -1)
c=fuzz/corpus
mkdir -p $c/go_elf $c/go_macho $c/go_xcoff $c/go_archive $c/go_zip
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
cp golib/debug/tests/buildid.s "$t/id.s"
$as -a64 -mlittle -o $c/go_elf/le64.o "$t/id.s"
$as -a64 -mbig -o $c/go_elf/be64.o "$t/id.s"
$as -a32 -mbig -o $c/go_elf/be32.o "$t/id.s"
$as -a32 -mlittle -o $c/go_elf/le32.o "$t/id.s"
$ld -o "$t/exe" $c/go_elf/le64.o && head -c 1024 "$t/exe" > $c/go_elf/exe-head
cp $c/go_elf/le64.o "$t/_buildid.o"
cp $c/go_elf/le64.o "$t/a_member_name_longer_than_sixteen_bytes.o"
printf odd > "$t/odd.txt"
(cd "$t" && $ar rcD lib.a odd.txt _buildid.o a_member_name_longer_than_sixteen_bytes.o)
cp "$t/lib.a" $c/go_archive/common.a
cp golib/archive/tests/buildid.big $c/go_archive/
cp golib/debug/tests/*.macho $c/go_macho/
cp golib/debug/tests/*.xcoff $c/go_xcoff/
mkdir -p "$t/tree/sub" && printf 'short\n' > "$t/tree/a.txt" && seq 1 300 > "$t/tree/sub/n.txt"
(cd "$t/tree" && zip -q -X -0 -r ../stored.zip . && zip -q -X -r ../deflated.zip .)
cp "$t/stored.zip" "$t/deflated.zip" $c/go_zip/
python3 - "$c/go_zip/python.zip" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.writestr(zipfile.ZipInfo("d/", (2023, 7, 1, 12, 0, 0)), b"")
    i = zipfile.ZipInfo("d/f.txt", (2023, 7, 1, 12, 0, 2))
    i.compress_type = zipfile.ZIP_DEFLATED
    z.writestr(i, b"hello " * 20)
PY
