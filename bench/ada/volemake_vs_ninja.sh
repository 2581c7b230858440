#!/bin/sh
# volemake deciding that a project is up to date, side by side with `ninja -n` on the same
# graph: gen-closure closures of 2,000 and 10,000 units (plus the main), and a build.ninja
# in which each unit's object and library file are built from its source, with every source
# its library file's D lines name as an input. ninja's log is filled once by a run whose
# commands do nothing, so that both tools find everything up to date and compare time stamps
# only. hyperfine runs three commands in one run, interleaved by its rounds: volemake,
# volemake with its fetch-ahead workers off (-dj) and ninja -n; the ratios to ninja and to
# the run without workers are printed with the peak memory of each (median of five runs)
# and the load. Each size is measured unpinned and pinned to one processor (taskset -c 0,
# where volemake starts no worker).
# Usage: bench/ada/volemake_vs_ninja.sh [build dir] [sizes] [modes]  (default: build,
# "2000 10000", "free pinned"; needs volemake, gen-closure, ninja, hyperfine and, for the
# pinned runs, taskset)
set -eu
build=$(cd "${1:-build}" && pwd)
sizes=${2:-2000 10000}
modes=${3:-free pinned}
volemake=$build/bin/volemake
gen=$build/bin/gen-closure
for p in "$volemake" "$gen"; do
  [ -x "$p" ] || { echo "volemake_vs_ninja: $p not found" >&2; exit 1; }
done
for t in ninja hyperfine; do
  command -v "$t" > /dev/null 2>&1 || { echo "volemake_vs_ninja: skipped, no $t"; exit 0; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TOSK_ROOT="$(cd "$(dirname "$0")/../../tests/ada/fixtures" && pwd)"

for n in $sizes; do
  dir=$work/c$n
  "$gen" "$dir" "$n" --seed=1 > /dev/null
  cd "$dir"
  # One edge per library file, written when the next file starts (and at the end).
  awk 'BEGIN { print "rule cc\n  command = :" }
    function edge() { if (base != "") printf "build %s.o %s.ali: cc %s.adb |%s\n", base, base, base, deps }
    FNR == 1 { edge(); base = FILENAME; sub(/\.ali$/, "", base); deps = "" }
    /^D / && $2 != base ".adb" { deps = deps " " $2 }
    END { edge() }' *.ali > build.ninja
  ninja -n > /dev/null
  ninja > /dev/null # fills the log; the commands do nothing
  ninja -n | grep -q 'no work to do' || { echo "volemake_vs_ninja: ninja not up to date" >&2; exit 1; }
  "$volemake" -c main.adb > out 2>&1 || { cat out; exit 1; }
  grep -q 'objects up to date' out || { cat out; exit 1; }
  for mode in $modes; do
    pin=
    if [ "$mode" = pinned ]; then
      command -v taskset > /dev/null 2>&1 || { echo "volemake_vs_ninja: no taskset, pinned runs skipped"; continue; }
      pin="taskset -c 0"
    fi
    load=$(uptime | sed 's/.*load average: //')
    $pin hyperfine -N --warmup 3 --runs 30 --export-json "$work/h$n-$mode.json" \
      "$volemake -c -q main.adb" "$volemake -c -q -dj main.adb" "ninja -n" \
      > "$work/h$n-$mode.txt" 2>&1 || { cat "$work/h$n-$mode.txt"; exit 1; }
    # Peak resident memory in KB, the median of five runs.
    peak() {
      for i in 1 2 3 4 5; do /usr/bin/time -f %M $pin "$@" 2>&1 > /dev/null | tail -1; done \
        | sort -n | sed -n 3p
    }
    m1=$(peak "$volemake" -c -q main.adb)
    m2=$(peak "$volemake" -c -q -dj main.adb)
    m3=$(peak ninja -n)
    python3 - "$work/h$n-$mode.json" "$n" "$mode" "$load" "$m1" "$m2" "$m3" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
v, off, n = (x["mean"] for x in r)
vm, offm, nm = (x["median"] for x in r)
m1, m2, m3 = (int(x) / 1024 for x in sys.argv[5:8])
print("volemake_vs_ninja: %s units, %s (load %s): volemake %.1f ms (median %.1f), -dj %.1f ms"
      " (median %.1f), ninja -n %.1f ms (median %.1f); volemake / ninja %.2f, volemake / -dj %.2f;"
      " peak memory %.1f MB, -dj %.1f MB, ninja %.1f MB (volemake / -dj %.2f)"
      % (sys.argv[2], sys.argv[3], sys.argv[4], v * 1000, vm * 1000, off * 1000, offm * 1000,
         n * 1000, nm * 1000, v / n, v / off, m1, m2, m3, m1 / m2))
PY
  done
done
