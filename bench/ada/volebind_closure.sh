#!/bin/sh
# The binder's checks over synthetic closures: `volebind -c` (read every library file of the
# closure, fill the source table, run the consistency checks, no binder file) on closures of
# 1,000, 5,000 and 20,000 units made by gen-closure, against a run time laid out by the Ada
# test kit. Prints hyperfine's timing and the peak resident set size of one run per size.
# Usage: bench/ada/volebind_closure.sh [build dir] [sizes...]   (default: build, 1000 5000 20000)
set -eu
build=${1:-build}
shift 2> /dev/null || true
sizes=${*:-1000 5000 20000}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
name=volebind_closure
. "$here/closure_setup.sh"
for n in $sizes; do
  gen-closure "$work/c$n" "$n" > /dev/null
  (
    cd "$work/c$n"
    volebind -c main.ali
    hyperfine --warmup 1 --runs 5 -N "volebind -c main.ali" --command-name "volebind -c ($n units)"
    /usr/bin/time -f "volebind_closure: $n units, peak RSS %M KiB" volebind -c main.ali
  )
done
