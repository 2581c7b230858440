#!/bin/sh
# volemake's own cost. 1: `volemake -c main.adb` on up-to-date synthetic closures of 2,000
# and 10,000 units (gen-closure): wall time and system calls (with strace, when installed).
# 2: -j1, -j4 and -j8 over 200 independent compilations, each a stand-in compiler driver
# sleeping 50 ms (the closures' library files stay as they are): the ideal is
# 200 x 50 ms / j plus the main's own 50 ms.
# Usage: bench/ada/volemake_build.sh [build dir]  (default: build; needs volemake, gen-closure)
set -eu
build=$(cd "${1:-build}" && pwd)
volemake=$build/bin/volemake
gen=$build/bin/gen-closure
for p in "$volemake" "$gen"; do
  [ -x "$p" ] || { echo "volemake_build: $p not found" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The fixture run time of the Ada tests: its system.ads is all a build reads of it here.
export TOSK_ROOT="$(cd "$(dirname "$0")/../../tests/ada/fixtures" && pwd)"

now_ms() { date +%s%3N; }

for n in 2000 10000; do
  "$gen" "$work/c$n" "$n" --seed=1 > /dev/null
  cd "$work/c$n"
  "$volemake" -c -q main.adb > /dev/null 2>&1 || true
  start=$(now_ms)
  "$volemake" -c main.adb > out 2>&1 || { cat out; exit 1; }
  end=$(now_ms)
  calls=unknown
  if command -v strace > /dev/null 2>&1; then
    strace -f -c -o calls "$volemake" -c main.adb > /dev/null 2>&1 || true
    calls=$(awk '/total/{print $4}' calls)
  fi
  echo "volemake_build: up to date, $n units: $((end - start)) ms, $calls system calls"
done

# 200 packages withed by one main, none withing another: all 200 are queued at once.
mkdir "$work/par" && cd "$work/par"
"$gen" . 200 --withs=0 --seed=2 > /dev/null
awk '{print} /^U main%b/{for (j = 1; j <= 200; j++) printf "W u%05d%%s u%05d.adb u%05d.ali\n", j, j, j}' \
  main.ali > m && mv m main.ali
printf '#!/bin/sh\nsleep 0.05\n' > sleeper && chmod +x sleeper
for j in 1 4 8; do
  start=$(now_ms)
  "$volemake" -f -c -q "-j$j" --KOB="$work/par/sleeper" main.adb > out 2>&1 || true
  end=$(now_ms)
  echo "volemake_build: 200 compilations of 50 ms, -j$j: $((end - start)) ms" \
    "(ideal $((50 + 200 * 50 / j)) ms)"
done
