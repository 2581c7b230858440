#!/bin/sh
# Lays out a directory that the language drivers find their programs in with -B<dir>/: the
# fake compilers proper of the Modula-2, D and Go drivers, a fake assembler and linker
# wrapper (each logs its arguments to $FAKE_LOG and writes its -o file) and the plug-in file
# every link asks for. Nothing here needs the cross tools.
# Usage: lang-toolchain.sh DIR FAKES
set -eu
dir=$1
fakes=$2
rm -rf "$dir"
mkdir -p "$dir"
for f in m2proper dproper goproper; do ln -s "$fakes/cxxproper" "$dir/$f"; done
for f in as linkwrap; do ln -s "$fakes/linkwrap" "$dir/$f"; done
: >"$dir/ltoplugin.so"
