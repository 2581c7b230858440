#!/bin/sh
# The default (graph-based) elaboration order: `volebind -c` against `volebind -H -c` on a
# gen-closure closure with invocation data (an elaboration procedure per unit calling a
# subprogram of every unit it withs), 20,000 units by default.
# Usage: bench/ada/volebind_bindo.sh [build dir] [sizes...]   (default: build, 20000)
set -eu
build=${1:-build}
shift 2> /dev/null || true
sizes=${*:-20000}
build=$(cd "$build" && pwd)
name=volebind_bindo
. "$(dirname "$0")/bind_kit.sh"
for n in $sizes; do
  gen-closure "$work/i$n" "$n" --invocations > /dev/null
  (
    cd "$work/i$n"
    volebind -c main.ali
    hyperfine --warmup 1 --runs 5 -N "volebind -c main.ali" "volebind -H -c main.ali" \
      --command-name "default order ($n units, invocations)" --command-name "with -H ($n units)"
  )
done
