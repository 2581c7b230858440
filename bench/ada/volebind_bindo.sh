#!/bin/sh
# The default (graph-based) elaboration order: `volebind -c` against `volebind -H -c` on a
# gen-closure closure with invocation data (an elaboration procedure per unit calling a
# subprogram of every unit it withs), 20,000 units by default. Prints the machine's load
# before and after, since the figures of a shared machine depend on it.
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
    echo "load: $(cat /proc/loadavg 2> /dev/null || uptime)"
    hyperfine --warmup 2 --runs 10 -N "volebind -c main.ali" "volebind -H -c main.ali" \
      --command-name "default order ($n units, invocations)" --command-name "with -H ($n units)"
    echo "load: $(cat /proc/loadavg 2> /dev/null || uptime)"
  )
done
