#!/bin/sh
# What `go fmt` costs over whole modules: `gotidy -l` over the third-party Go corpus and over
# a synthetic tree of 2,000 files, on one processor (GOMAXPROCS=1) and on all of them, with
# the peak resident memory of each run (bounded by 2 MiB of files in flight per processor).
# The one-processor runs are also pinned to one processor (taskset), since each file runs on
# a thread of its own and the processor limit bounds only the files in flight.
# Usage: bench/gotidy_list.sh [path to gotidy]  (default: build/stage/bin/gotidy)
set -eu
driver=${1:-build/stage/bin/gotidy}
bench_name=gotidy_list
. "$(dirname "$0")/driver_bench_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=/usr/share/gocode/src
# 2,000 files of about 6 KB: 40 packages of 50 files, each a type, methods and a table.
i=0
while [ $i -lt 2000 ]; do
  d="$work/tree/pkg$((i / 50))"
  mkdir -p "$d"
  {
    echo "package pkg$((i / 50))"
    echo
    echo "type T$i struct{ a, b int; s string }"
    j=0
    while [ $j -lt 40 ]; do
      echo "func (t *T$i) M$j(x int) int { if x > $j { return t.a + x } ; return t.b - $j }"
      j=$((j + 1))
    done
    echo "var table$i = []T$i{{1, 2, \"a\"}, {3, 4, \"b\"}}"
  } > "$d/f$i.go"
  i=$((i + 1))
done
# The first processor this process may use.
one="taskset -c $(taskset -pc $$ | sed 's/.*: //; s/[-,].*//') env GOMAXPROCS=1"
for tree in "$corpus" "$work/tree"; do
  printf '%s, one processor: ' "$tree"
  $one /usr/bin/time -f 'peak RSS %M KiB' "$driver" -l "$tree" 2>&1 >/dev/null | tail -1
  printf '%s, %s processors: ' "$tree" "$(nproc)"
  /usr/bin/time -f 'peak RSS %M KiB' "$driver" -l "$tree" 2>&1 >/dev/null | tail -1
done
exec hyperfine --warmup 2 --runs 10 -N -i \
  "$one $driver -l $corpus" "$driver -l $corpus" \
  "$one $driver -l $work/tree" "$driver -l $work/tree"
