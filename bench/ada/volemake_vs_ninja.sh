#!/bin/sh
# volemake deciding that a project is up to date, side by side with `ninja -n` on the same
# graph: gen-closure closures of 2,000 and 10,000 units (plus the main), and a build.ninja
# in which each unit's object and library file are built from its source, with every source
# its library file's D lines name as an input. ninja's log is filled once by a run whose
# commands do nothing, so that both tools find everything up to date and compare time stamps
# only. Four commands run in alternation, round after round (30 rounds after 3 warm-ups), so
# that a change of the machine's load reaches all of them alike: volemake -c (objects only),
# the same with its fetch-ahead workers off (-dj), volemake on the whole program (a program
# newer than every object is there, so nothing is bound or linked) and ninja -n. Printed: the
# mean and median wall time of each, the ratios to ninja and to the run without workers, the
# median peak memory of each and the load. Each size is measured unpinned and pinned to one
# processor (taskset -c 0, where volemake starts no worker).
# Usage: bench/ada/volemake_vs_ninja.sh [build dir] [sizes] [modes]  (default: build,
# "2000 10000", "free pinned"; needs volemake, gen-closure, ninja, python3, /usr/bin/time
# and, for the pinned runs, taskset)
set -eu
build=$(cd "${1:-build}" && pwd)
sizes=${2:-2000 10000}
modes=${3:-free pinned}
volemake=$build/bin/volemake
gen=$build/bin/gen-closure
for p in "$volemake" "$gen"; do
  [ -x "$p" ] || { echo "volemake_vs_ninja: $p not found" >&2; exit 1; }
done
for t in ninja python3 /usr/bin/time; do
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
  # The program: an ELF file written after every object, as a link leaves it.
  cp main.o main
  "$volemake" main.adb > out 2>&1 || { cat out; exit 1; }
  grep -q '"main" up to date' out || { cat out; exit 1; }
  for mode in $modes; do
    pin=
    if [ "$mode" = pinned ]; then
      command -v taskset > /dev/null 2>&1 || { echo "volemake_vs_ninja: no taskset, pinned runs skipped"; continue; }
      pin="taskset -c 0"
    fi
    $pin python3 - "$n" "$mode" "$volemake" <<'PY'
import os, statistics, subprocess, sys, time
n, mode, volemake = sys.argv[1:4]
commands = [[volemake, "-c", "-q", "main.adb"], [volemake, "-c", "-q", "-dj", "main.adb"],
            [volemake, "-q", "main.adb"], ["ninja", "-n"]]
times = [[] for _ in commands]
load = os.getloadavg()
for round in range(33):
    for i, c in enumerate(commands):
        start = time.perf_counter()
        child = subprocess.Popen(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        status = child.wait()
        took = time.perf_counter() - start
        if status != 0:
            sys.exit("volemake_vs_ninja: %s failed" % " ".join(c))
        if round >= 3:
            times[i].append(took * 1000)
# Peak memory through /usr/bin/time (a child of this script would count the script's own
# pages), the median of five runs each.
def peak(c):
    runs = []
    for _ in range(5):
        r = subprocess.run(["/usr/bin/time", "-f", "%M"] + c, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
        runs.append(int(r.stderr.split()[-1]) / 1024)
    return statistics.median(runs)
(ca, off, full, nj) = (statistics.mean(t) for t in times)
(cm, offm, fullm, njm) = (statistics.median(t) for t in times)
(m1, m2, m3, m4) = (peak(c) for c in commands)
load = "%.1f, %.1f before; %.1f after" % (load[0], load[1], os.getloadavg()[0])
print("volemake_vs_ninja: %s units, %s (load %s): volemake -c %.1f ms (median %.1f), -c -dj"
      " %.1f ms (median %.1f), volemake %.1f ms (median %.1f), ninja -n %.1f ms (median %.1f);"
      " to ninja: -c %.2f (medians %.2f), volemake %.2f (medians %.2f); -c / -c -dj %.2f"
      " (medians %.2f); peak memory -c %.1f MB, -c -dj %.1f MB, volemake %.1f MB, ninja %.1f MB"
      " (to ninja: -c %.2f, volemake %.2f)"
      % (n, mode, load, ca, cm, off, offm, full, fullm, nj, njm, ca / nj, cm / njm, full / nj,
         fullm / njm, ca / off, cm / offm, m1, m2, m3, m4, m1 / m4, m3 / m4))
PY
  done
done
