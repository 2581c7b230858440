#!/bin/sh
# Lays out a directory that olm++ -B<dir>/ finds everything in: the fake compilers proper
# and linker wrapper, the real ppc64le cross assembler and linker under the names the specs
# use, the ppc64le C library's start files and libraries, and stub start files and
# archives for the collection's own support libraries. With BIN (the build tree's bin/), the
# stand-in Ada compiler proper built there joins them.
# Usage: make-toolchain.sh DIR FAKES [BIN]
set -eu
dir=$1
fakes=$2
bin=${3:-}
rm -rf "$dir"
mkdir -p "$dir"

find_tool() {
  for t in /usr/bin/powerpc64le-*linux-gnu-"$1"; do
    [ -x "$t" ] && { echo "$t"; return 0; }
  done
  return 1
}
find_libc_dir() {
  for d in /usr/powerpc64le-*linux-gnu/lib; do
    [ -f "$d/Scrt1.o" ] && { echo "$d"; return 0; }
  done
  return 1
}

as=$(find_tool as)
ld=$(find_tool ld)
ar=$(find_tool ar)
libc=$(find_libc_dir)

for f in cxxproper cproper goproper linkwrap; do ln -s "$fakes/$f" "$dir/$f"; done
[ -z "$bin" ] || ln -s "$bin/adaproper" "$dir/adaproper"
ln -s "$as" "$dir/as"
ln -s "$ld" "$dir/ld"
# Links always ask for the plug-in; the fake wrapper drops it before the real linker runs.
: >"$dir/ltoplugin.so"
for f in "$libc"/*; do ln -s "$f" "$dir/"; done

# The collection's own start and end files carry nothing this test needs.
: >"$dir/empty.s"
for f in crtbegin.o crtbeginS.o crtbeginT.o crtend.o crtendS.o; do
  "$as" -a64 -mlittle -o "$dir/$f" "$dir/empty.s"
done
# The language run-time libraries the other drivers add are stubs as well: the programs
# linked here are plain assembly.
for lib in cxxrun kob kob_s kob_eh kob_s_asneeded atomic_asneeded m2cor m2log m2pim m2iso \
    olmdazad gobegin golibbegin go; do
  "$ar" rc "$dir/lib$lib.a"
done
rm "$dir/empty.s"
