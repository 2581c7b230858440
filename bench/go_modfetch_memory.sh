#!/bin/sh
# Peak memory of module downloads against answers that would make it grow: the installed
# go mod download of a zip, a .mod file and a version list sent as gzip bombs (1 MiB on the
# wire, 1 GiB decoded; tests/go/modfetch/Inputs/hostile-server.py on 127.0.0.1) beside the
# same answers sent plain and far past their limits, eight zip bombs in one command beside
# eight plain zips, and zips of 70,000 and 210,000 empty files from a file:// proxy (the
# bytes each entry costs: the peak less that of a one-file zip, over the count). Peaks come
# from tests/go/modfetch/Inputs/peak-rss.py; hyperfine then times the download of the
# 70,000-entry zip.
# Usage: bench/go_modfetch_memory.sh [path to the installed go] (default: build/stage/bin/go)
set -eu
driver=${1:-build/stage/bin/go}
bench_name=go_modfetch_memory
. "$(dirname "$0")/driver_bench_common.sh"
here=$(cd "$(dirname "$0")/.." && pwd)
inputs=$here/tests/go/modfetch/Inputs
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2> /dev/null; rm -rf "$work"' EXIT
export GOSUMDB=off GOFLAGS=-modcacherw GOENV=off GOPATH="$work/gopath"
export GOROOT="${GOROOT:-$here/tests/go/Inputs/goroot}"
echo "$bench_name: load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# Answers past their limits, served by the hostile server (WIRE MiB each).
bombs() {
  wire=$1
  shift
  sh "$inputs/with-hostile-server.sh" "$wire" sh -c '
    driver=$1 work=$2 inputs=$3
    shift 3
    for case in "$@"; do
      kind=${case%%:*} mods=${case#*:}
      rm -rf "$work/mc"
      mib=$(GOPROXY="$HOSTILE_URL/$kind" GOMODCACHE="$work/mc" python3 "$inputs/peak-rss.py" "$driver" mod download $mods 2> /dev/null |
        sed -n "s/^peak-rss-MiB=//p")
      echo "$kind $mods: peak $mib MiB"
    done' sh "$driver" "$work" "$inputs" "$@"
}
one=x.example/bomb@v1.0.0
eight=$(for i in 1 2 3 4 5 6 7 8; do printf 'x.example/b%d@v1.0.0 ' $i; done)
if [ -n "${KOB_BENCH_TINY:-}" ]; then
  bombs 1 "bomb-mod:$one" "bomb-list:x.example/bomb@latest"
  bombs 1 "big-mod:$one"
else
  bombs 1 "bomb-zip:$one" "bomb-mod:$one" "bomb-list:x.example/bomb@latest" "bomb-zip:$eight"
  bombs 20 "big-mod:$one" "big-list:x.example/bomb@latest"
  bombs 100 "big-zip:$eight"
  bombs 600 "big-zip:$one"
fi

# Zips of many empty files.
mkzip() {
  python3 - "$1" "$2" << 'EOF'
import os, sys, zipfile
n, out = int(sys.argv[1]), sys.argv[2]
mod = "x.example/many"
d = os.path.join(out, mod, "@v")
os.makedirs(d)
open(os.path.join(d, "list"), "w").write("v1.0.0\n")
open(os.path.join(d, "v1.0.0.info"), "w").write('{"Version":"v1.0.0","Time":"2024-01-02T03:04:05Z"}')
open(os.path.join(d, "v1.0.0.mod"), "w").write("module %s\n" % mod)
with zipfile.ZipFile(os.path.join(d, "v1.0.0.zip"), "w", zipfile.ZIP_STORED) as z:
    pre = mod + "@v1.0.0/"
    z.writestr(pre + "go.mod", "module %s\n" % mod)
    for i in range(n - 1):
        z.writestr(pre + "d%03d/f%06d.go" % (i % 1000, i), "")
EOF
}
counts=$(bench_size "1 70000 210000" "1 300")
base=
for n in $counts; do
  mkzip "$n" "$work/p$n"
  mib=$(GOPROXY="file://$work/p$n" GOMODCACHE="$work/mc" sh -c 'rm -rf "$GOMODCACHE"; python3 "$1/peak-rss.py" "$2" mod download x.example/many@v1.0.0' sh "$inputs" "$driver" 2> /dev/null |
    sed -n 's/^peak-rss-MiB=//p')
  chmod -R u+w "$work/mc" 2> /dev/null
  if [ -z "$base" ]; then
    base=$mib
    echo "zip of $n entry: peak $mib MiB"
  else
    echo "zip of $n entries: peak $mib MiB, $(((mib - base) * 1048576 / n)) bytes an entry"
  fi
done
echo "$bench_name: load average after the peaks: $(cut -d' ' -f1-3 /proc/loadavg)"

last=${counts##* }
bench_hyperfine --warmup 1 --runs "$(bench_size 3 1)" \
  --prepare "chmod -R u+w $work/mc 2> /dev/null; rm -rf $work/mc" \
  -n "download of a zip of $last entries" \
  "env GOPROXY=file://$work/p$last GOMODCACHE=$work/mc $driver mod download x.example/many@v1.0.0"
