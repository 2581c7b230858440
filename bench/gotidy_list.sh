#!/bin/sh
# What `go fmt` costs: gotidy over the third-party Go corpus (the files of the packages
# scripts/go-corpus-packages names, laid out by tests/tools/go-corpus), over a synthetic tree
# of 2,000 files, over the corpus copied 40 times (about 200 MB, "big"), and over single
# generated files of 1, 4 and 16 MB.
#  - memory: peak RSS per input byte on one 16 MB file (functions; one map literal), on
#    files of 40,000 and 160,000 small generated functions (3 and 12 MB; `func fN(a, b int)
#    int` with an if and two returns), and the peak RSS of whole trees at default
#    parallelism (plain -l, -s and -r 'a.b -> b.a');
#  - threads: the most threads at once, at default parallelism and with GOMAXPROCS=1;
#  - CPU: user + system time at default parallelism beside GOMAXPROCS=1 for the same work
#    (the ratio), on the corpus and the big tree;
#  - speed: `gotidy -l` beside `cat` of the same files in one hyperfine run, at default
#    parallelism and on one processor (GOMAXPROCS=1), for the corpus and the big tree, as
#    multiples of cat and MB/s by mean and median; time over file size on one processor.
# Every section prints the load average beside its figures.
# Usage: bench/gotidy_list.sh [path to gotidy [path to the gotidy before]]
#   (default: build/stage/bin/gotidy). With a binary before, the CPU and speed sections run
#   it too, run by run in turn with the first.
set -eu
driver=${1:-build/stage/bin/gotidy}
before=${2:-}
bench_name=gotidy_list
here=$(cd "$(dirname "$0")" && pwd)
. "$here/driver_bench_common.sh"
if [ -n "$before" ]; then
  [ -x "$before" ] || { echo "$bench_name: $before not found" >&2; exit 1; }
  before=$(cd "$(dirname "$before")" && pwd)/$(basename "$before")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus="$work/corpus"
sh "$here/../tests/tools/go-corpus" copy "$corpus"
[ -n "$(ls -A "$corpus")" ] || { echo "$bench_name: the Go corpus is not installed; skipping" >&2; exit 0; }
files=$(bench_size 2000 10)
copies=$(bench_size 40 2)
sizes=$(bench_size "1 4 16" "1")
small=$(bench_size "40000 160000" "100")
# 2,000 files of about 6 KB: 40 packages of 50 files, each a type, methods and a table.
i=0
while [ $i -lt "$files" ]; do
  d="$work/tree/pkg$((i / 50))"
  mkdir -p "$d"
  {
    echo "package pkg$((i / 50))"
    echo
    echo "type T$i struct{ a, b int; s string }"
    j=0
    while [ $j -lt 40 ]; do
      echo "func (t *T$i) M$j(x int) int { if x > $j { return t.a + x } ; return t.b - $j }"
      j=$((j + 1))
    done
    echo "var table$i = []T$i{{1, 2, \"a\"}, {3, 4, \"b\"}}"
  } > "$d/f$i.go"
  i=$((i + 1))
done
# Generated files: functions of 1, 4 and 16 MB, and a map literal of the largest size.
python3 - "$work" "$small" $sizes <<'PY'
import sys
work, small, sizes = sys.argv[1], [int(n) for n in sys.argv[2].split()], [int(s) for s in sys.argv[3:]]
for mb in sizes:
    with open(f"{work}/funcs{mb}.go", "w") as f:
        f.write("package p\n\n")
        i = 0
        while f.tell() < mb << 20:
            f.write(f"// F{i} returns a value.\nfunc F{i}(x int, s string) (int, error) {{\n"
                    f"\tif x > {i} {{\n\t\treturn x + len(s), nil\n\t}}\n"
                    f"\tfor i := 0; i < x; i++ {{\n\t\tx += i * 2\n\t}}\n"
                    f"\treturn x - {i}, fmt.Errorf(\"bad %d\", x)\n}}\n\n")
            i += 1
for n in small:
    with open(f"{work}/small{n}.go", "w") as f:
        f.write("package p\n\n")
        for i in range(n):
            f.write(f"func f{i}(a, b int) int {{\n\tif a > b {{\n\t\treturn a - b\n\t}}\n"
                    f"\treturn b - a\n}}\n\n")
with open(f"{work}/map{sizes[-1]}.go", "w") as f:
    f.write("package p\n\nvar m = map[string]int{\n")
    i = 0
    while f.tell() < sizes[-1] << 20:
        f.write(f'\t"key{i}": {i},\n')
        i += 1
    f.write("}\n")
PY
largest=$(echo "$sizes" | awk '{print $NF}')
# About 200 MB: the corpus copied 40 times.
i=0
while [ $i -lt "$copies" ]; do
  mkdir -p "$work/big/$i" && cp -r "$corpus/." "$work/big/$i/"
  i=$((i + 1))
done
one="env GOMAXPROCS=1"
load() { echo "(load $(cut -d' ' -f1-3 /proc/loadavg))"; }
# The bytes of the Go files under a path.
size() { find "$1" -name '*.go' -not -name '.*' -print0 | xargs -0 cat | wc -c; }
rss() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

echo "== memory"
for f in "funcs$largest" "map$largest" $(for n in $small; do echo "small$n"; done); do
  kib=$(rss "$driver" -l "$work/$f.go")
  echo "$f.go: peak RSS $kib KiB, $(awk "BEGIN{printf \"%.1f\", $kib*1024/$(size "$work/$f.go")}") bytes per input byte $(load)"
done
for tree in "$corpus" "$work/tree" "$work/big"; do
  echo "$tree ($(size "$tree") bytes of Go), $(nproc) processors: peak RSS $(rss "$driver" -l "$tree") KiB;" \
    "with -s: $(rss "$driver" -s -l "$tree") KiB;" \
    "with -r 'a.b -> b.a': $(rss "$driver" -r 'a.b -> b.a' -l "$tree") KiB $(load)"
done

echo "== threads"
for tree in "$corpus" "$work/big"; do
  for env in "env" "$one"; do
    $env "$driver" -l "$tree" > /dev/null & pid=$!
    most=0
    while kill -0 $pid 2>/dev/null; do
      n=$(ls /proc/$pid/task 2>/dev/null | wc -l)
      [ "$n" -gt "$most" ] && most=$n
      sleep 0.005
    done
    wait $pid || true
    echo "$tree, $([ "$env" = env ] && echo "default parallelism ($(nproc) processors)" || echo GOMAXPROCS=1): at most $most threads $(load)"
  done
done

echo "== CPU at default parallelism beside one processor (user + system, medians, runs alternating)"
# The kernel's own account of each run (wait4), to the microsecond: /usr/bin/time rounds to
# 10 ms, as much as a run over the corpus spends. A shared machine's load moves single runs
# by a third, so each figure is the median of many, the settings and binaries in turn.
for tree in "$corpus" "$work/big"; do
  rounds=$([ "$tree" = "$corpus" ] && bench_size 40 2 || bench_size 6 1)
  python3 - "$rounds" "$tree" "$driver" $before <<'PY'
import os, statistics, sys
rounds, tree, drivers = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
env = {k: v for k, v in os.environ.items() if k != "GOMAXPROCS"}
settings = {"default": env, "GOMAXPROCS=1": dict(env, GOMAXPROCS="1")}
runs = {}
for _ in range(rounds):
    for d in drivers:
        for name, e in settings.items():
            pid = os.posix_spawn(d, [d, "-l", tree], e, file_actions=[
                (os.POSIX_SPAWN_OPEN, 1, "/dev/null", os.O_WRONLY, 0)])
            ru = os.wait4(pid, 0)[2]
            runs.setdefault((d, name), []).append((ru.ru_utime, ru.ru_stime))
def ms(v):
    return 1000 * statistics.median(v)
load = " ".join(open("/proc/loadavg").read().split()[:3])
for d in drivers:
    line = []
    for name in settings:
        r = runs[(d, name)]
        line.append(f"{name} {ms([u + s for u, s in r]):.1f} ms (user {ms([u for u, _ in r]):.1f}, "
                    f"system {ms([s for _, s in r]):.1f})")
    ratio = ms([u + s for u, s in runs[(d, "default")]]) / ms([u + s for u, s in runs[(d, "GOMAXPROCS=1")]])
    print(f"{tree}, {d}, {len(runs[(d, 'default')])} runs each: {'; '.join(line)}; ratio {ratio:.2f} (load {load})")
PY
done

echo "== time over file size (one processor)"
for mb in $sizes; do
  t=$(/usr/bin/time -f '%e' $one "$driver" -l "$work/funcs$mb.go" 2>&1 >/dev/null | tail -1)
  echo "funcs$mb.go: $t s, $(awk "BEGIN{printf \"%.1f\", $mb/($t>0?$t:0.01)}") MB/s $(load)"
done

echo "== speed beside cat"
for tree in "$corpus" "$work/big"; do
  list="$work/files"
  find "$tree" -name '*.go' -not -name '.*' | LC_ALL=C sort > "$list"
  bytes=$(xargs cat < "$list" | wc -c)
  echo "$tree: $(wc -l < "$list") Go files, $bytes bytes"
  set -- "$driver -l $tree" "$one $driver -l $tree"
  [ -z "$before" ] || set -- "$@" "$before -l $tree" "$one $before -l $tree"
  bench_hyperfine --warmup 5 --runs 30 -N -i --export-json "$work/h.json" \
    "sh -c 'xargs cat < $list > /dev/null'" "$@"
  python3 - "$work/h.json" "$bytes" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
# The median beside the mean: on a shared machine a few slow runs move the mean alone.
cat, cat_median = r[0]["mean"], r[0]["median"]
for x in r[1:]:
    print(f"{x['command']}: mean {x['mean'] / cat:.1f} x cat, "
          f"{int(sys.argv[2]) / x['mean'] / 1e6:.0f} MB/s; median "
          f"{x['median'] / cat_median:.1f} x cat, {int(sys.argv[2]) / x['median'] / 1e6:.0f} MB/s")
PY
done
