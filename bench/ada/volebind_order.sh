#!/bin/sh
# The legacy elaboration order: `volebind -H -c` against `volebind -c` (the same bind without
# an order) on gen-closure closures of 5,000 and 20,000 units, in two shapes: the default one
# (each package withs about five of higher number, so few units wait at once) and a wide one
# whose main withs every package and no package withs another, so that every spec is without
# predecessors from the start and each choice has the whole closure to choose from. The
# difference of the two timings is the cost of the order.
# Usage: bench/ada/volebind_order.sh [build dir] [sizes...]   (default: build, 5000 20000)
set -eu
build=${1:-build}
shift 2> /dev/null || true
sizes=${*:-5000 20000}
build=$(cd "$build" && pwd)
name=volebind_order
. "$(dirname "$0")/bind_kit.sh"
for n in $sizes; do
  gen-closure "$work/c$n" "$n" > /dev/null
  gen-closure "$work/w$n" "$n" --withs=0 > /dev/null
  awk -v n="$n" '{print} /^U main%b/{for (j = 1; j <= n; j++) printf "W u%05d%%s u%05d.adb u%05d.ali\n", j, j, j}' \
    "$work/w$n/main.ali" > "$work/w$n/m" && mv "$work/w$n/m" "$work/w$n/main.ali"
  for shape in c w; do
    (
      cd "$work/$shape$n"
      volebind -H -c main.ali
      hyperfine --warmup 1 --runs 5 -N "volebind -c main.ali" "volebind -H -c main.ali" \
        --command-name "no order ($shape, $n units)" --command-name "with -H ($shape, $n units)"
    )
  done
done
