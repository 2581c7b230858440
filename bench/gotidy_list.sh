#!/bin/sh
# What `go fmt` costs: gotidy over the third-party Go corpus (/usr/share/gocode/src), over a
# synthetic tree of 2,000 files, the corpus copied 40 times (about 200 MB), and single
# generated files of 1, 4 and 16 MB.
#  - memory: peak RSS per input byte on one 16 MB file (functions; one map literal), on
#    files of 40,000 and 160,000 small generated functions (3 and 12 MB; `func fN(a, b int)
#    int` with an if and two returns), and the peak RSS of whole trees at default
#    parallelism (plain -l and -r 'a.b -> b.a');
#  - threads: with GOMAXPROCS=1, the most threads at once and CPU time over wall time;
#  - speed: `gotidy -l` beside `cat` of the same files in one hyperfine run, at default
#    parallelism and on one processor (GOMAXPROCS=1), and MB/s by mean and median; time over
#    file size.
# Usage: bench/gotidy_list.sh [path to gotidy]  (default: build/stage/bin/gotidy)
set -eu
driver=${1:-build/stage/bin/gotidy}
bench_name=gotidy_list
. "$(dirname "$0")/driver_bench_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=/usr/share/gocode/src
# 2,000 files of about 6 KB: 40 packages of 50 files, each a type, methods and a table.
i=0
while [ $i -lt 2000 ]; do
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
# Generated files: functions of 1, 4 and 16 MB, and a 16 MB map literal.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
for mb in (1, 4, 16):
    with open(f"{work}/funcs{mb}.go", "w") as f:
        f.write("package p\n\n")
        i = 0
        while f.tell() < mb << 20:
            f.write(f"// F{i} returns a value.\nfunc F{i}(x int, s string) (int, error) {{\n"
                    f"\tif x > {i} {{\n\t\treturn x + len(s), nil\n\t}}\n"
                    f"\tfor i := 0; i < x; i++ {{\n\t\tx += i * 2\n\t}}\n"
                    f"\treturn x - {i}, fmt.Errorf(\"bad %d\", x)\n}}\n\n")
            i += 1
for n in (40000, 160000):
    with open(f"{work}/small{n}.go", "w") as f:
        f.write("package p\n\n")
        for i in range(n):
            f.write(f"func f{i}(a, b int) int {{\n\tif a > b {{\n\t\treturn a - b\n\t}}\n"
                    f"\treturn b - a\n}}\n\n")
with open(f"{work}/map16.go", "w") as f:
    f.write("package p\n\nvar m = map[string]int{\n")
    i = 0
    while f.tell() < 16 << 20:
        f.write(f'\t"key{i}": {i},\n')
        i += 1
    f.write("}\n")
PY
# About 200 MB: the corpus copied 40 times.
i=0
while [ $i -lt 40 ]; do
  mkdir -p "$work/big/$i" && cp -r "$corpus/." "$work/big/$i/"
  i=$((i + 1))
done
one="env GOMAXPROCS=1"
# The bytes of the Go files under a path.
size() { find "$1" -name '*.go' -not -name '.*' -print0 | xargs -0 cat | wc -c; }
rss() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

echo "== memory"
for f in funcs16 map16 small40000 small160000; do
  kib=$(rss "$driver" -l "$work/$f.go")
  echo "$f.go: peak RSS $kib KiB, $(awk "BEGIN{printf \"%.1f\", $kib*1024/$(size "$work/$f.go")}") bytes per input byte"
done
for tree in "$corpus" "$work/tree" "$work/big"; do
  echo "$tree ($(size "$tree") bytes of Go), $(nproc) processors: peak RSS $(rss "$driver" -l "$tree") KiB;" \
    "with -r 'a.b -> b.a': $(rss "$driver" -r 'a.b -> b.a' -l "$tree") KiB"
done

echo "== threads and CPU with GOMAXPROCS=1"
for tree in "$corpus" "$work/tree"; do
  $one "$driver" -l "$tree" > /dev/null & pid=$!
  most=0
  while kill -0 $pid 2>/dev/null; do
    n=$(ls /proc/$pid/task 2>/dev/null | wc -l)
    [ "$n" -gt "$most" ] && most=$n
    sleep 0.005
  done
  wait $pid || true
  cpu=$(/usr/bin/time -f '%e %U %S' $one "$driver" -l "$tree" 2>&1 >/dev/null | tail -1)
  echo "$tree: at most $most threads; $(echo "$cpu" | awk '{printf "wall %.2f s, CPU %.2f s, CPU/wall %.2f", $1, $2+$3, ($2+$3)/($1>0?$1:1)}')"
done

echo "== time over file size (one processor)"
for mb in 1 4 16; do
  t=$(/usr/bin/time -f '%e' $one "$driver" -l "$work/funcs$mb.go" 2>&1 >/dev/null | tail -1)
  echo "funcs$mb.go: $t s, $(awk "BEGIN{printf \"%.1f\", $mb/($t>0?$t:0.01)}") MB/s"
done

echo "== speed beside cat"
files="$work/files"
find "$corpus" -name '*.go' -not -name '.*' | LC_ALL=C sort > "$files"
bytes=$(xargs cat < "$files" | wc -c)
echo "corpus: $(wc -l < "$files") Go files, $bytes bytes"
hyperfine --warmup 5 --runs 30 -N -i --export-json "$work/h.json" \
  "sh -c 'xargs cat < $files > /dev/null'" \
  "$driver -l $corpus" \
  "$one $driver -l $corpus"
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
