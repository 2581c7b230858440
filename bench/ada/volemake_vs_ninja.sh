#!/bin/sh
# volemake deciding that a project is up to date, side by side with `ninja -n` on the same
# graph: gen-closure closures of 2,000 and 10,000 units (plus the main), and a build.ninja
# in which each unit's object and library file are built from its source, with every source
# its library file's D lines name as an input. ninja's log is filled once by a run whose
# commands do nothing, so that both tools find everything up to date and compare time stamps
# only. hyperfine runs the two commands in one run; the ratio volemake / ninja is printed.
# Usage: bench/ada/volemake_vs_ninja.sh [build dir] [sizes]  (default: build, "2000 10000";
# needs volemake, gen-closure, ninja and hyperfine)
set -eu
build=$(cd "${1:-build}" && pwd)
sizes=${2:-2000 10000}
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
  hyperfine -N --warmup 3 --runs 30 --export-json "$work/h$n.json" \
    "$volemake -c -q main.adb" "ninja -n" > "$work/h$n.txt" 2>&1 || { cat "$work/h$n.txt"; exit 1; }
  python3 - "$work/h$n.json" "$n" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
v, n = r[0]["mean"], r[1]["mean"]
print("volemake_vs_ninja: %s units: volemake %.1f ms, ninja -n %.1f ms, ratio %.2f"
      % (sys.argv[2], v * 1000, n * 1000, v / n))
PY
done
