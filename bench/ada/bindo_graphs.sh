#!/bin/sh
# The elaboration engine's graphs over synthetic closures with invocation data: gen-closure
# --invocations writes closures of 5,000 and 20,000 units (each withing about 5 others, one
# call per with), then bindo-graphs-bench reads their library files once and prints the best
# of five builds of the library graph, the invocation graph, the invocation edges and the
# components, with the graphs' sizes. Time per unit should stay flat from one size to the next.
# Usage: bench/ada/bindo_graphs.sh [build dir] [sizes...]   (default: build, 5000 20000)
set -eu
build=${1:-build}
shift 2> /dev/null || true
sizes=${*:-5000 20000}
build=$(cd "$build" && pwd)
for p in "$build/bin/gen-closure" "$build/bin/bindo-graphs-bench"; do
  [ -x "$p" ] || { echo "bindo_graphs: $p not found (build the benchmarks target)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/bindo-graphs-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
for n in $sizes; do
  "$build/bin/gen-closure" "$work/c$n" "$n" --invocations > /dev/null
  echo "bindo_graphs: $n packages"
  "$build/bin/bindo-graphs-bench" "$work/c$n"
  rm -rf "$work/c$n"
done
