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
if ! command -v hyperfine > /dev/null 2>&1; then
  echo "volebind_closure: hyperfine is not installed; skipping" >&2
  exit 0
fi
for p in "$build/stage/bin/volebind" "$build/stage/bin/kob" "$build/bin/gen-closure" "$build/bin/adaproper"; do
  [ -x "$p" ] || { echo "volebind_closure: $p not found (make stage and the benchmarks target)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/volebind-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
PATH=$build/stage/bin:$build/bin:$PATH
export PATH
sh "$here/../../tests/e2e/Inputs/make-toolchain.sh" "$work/tc" "$here/../../tests/fakes" "$build/bin" > /dev/null
sh "$here/../../tests/ada/Inputs/make-runtime.sh" "$work/rts" "$work/tc" > /dev/null
TOSK_ROOT=$work/rts
export TOSK_ROOT
for n in $sizes; do
  gen-closure "$work/c$n" "$n" > /dev/null
  (
    cd "$work/c$n"
    volebind -c main.ali
    hyperfine --warmup 1 --runs 5 -N "volebind -c main.ali" --command-name "volebind -c ($n units)"
    /usr/bin/time -f "volebind_closure: $n units, peak RSS %M KiB" volebind -c main.ali
  )
done
