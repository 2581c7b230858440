#!/bin/sh
# The cost of writing the binder file: on a gen-closure closure of 20,000 units (by default)
# with the legacy order (-H), `volebind -H -c` (everything up to the order, no file) against
# `volebind -H` (the same, then the binder spec and body). The difference is what writing
# costs; the goal is that it stays below the cost of `volebind -c` itself. Also counts the
# write system calls of one bind (strace, when installed): the file is written through a
# buffer, not line by line.
# Usage: bench/ada/volebind_bindgen.sh [build dir] [units]   (default: build, 20000)
set -eu
build=${1:-build}
units=${2:-20000}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
name=volebind_bindgen
. "$here/bind_kit.sh"
gen-closure "$work/c" "$units" > /dev/null
cd "$work/c"
volebind -H main.ali
echo "volebind_bindgen: $units units: spec $(wc -c < b~main.ads) bytes, body $(wc -c < b~main.adb) bytes"
hyperfine --warmup 1 --runs 5 -N \
  --command-name "volebind -H -c ($units units)" "volebind -H -c main.ali" \
  --command-name "volebind -H ($units units, binder file written)" "volebind -H main.ali"
if command -v strace > /dev/null 2>&1; then
  strace -f -e trace=write -o "$work/trace" volebind -H main.ali
  echo "volebind_bindgen: write calls of one bind: $(grep -c 'write(' "$work/trace")"
fi
