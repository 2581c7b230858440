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
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)
if ! command -v hyperfine > /dev/null 2>&1; then
  echo "volebind_order: hyperfine is not installed; skipping" >&2
  exit 0
fi
for p in "$build/stage/bin/volebind" "$build/stage/bin/kob" "$build/bin/gen-closure" "$build/bin/adaproper"; do
  [ -x "$p" ] || { echo "volebind_order: $p not found (make stage and the benchmarks target)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/volebind-order.XXXXXX")
trap 'rm -rf "$work"' EXIT
PATH=$build/stage/bin:$build/bin:$PATH
export PATH
sh "$here/../../tests/e2e/Inputs/make-toolchain.sh" "$work/tc" "$here/../../tests/fakes" "$build/bin" > /dev/null
sh "$here/../../tests/ada/Inputs/make-runtime.sh" "$work/rts" "$work/tc" > /dev/null
TOSK_ROOT=$work/rts
export TOSK_ROOT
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
        --command-name "no order ($shape, $n units)" --command-name "-H ($shape, $n units)"
    )
  done
done
