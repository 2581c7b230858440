#!/bin/sh
# go mod verify over 200 cached modules: a main module requires 200 generated modules (12
# files of about 5 KB each), downloaded from a file:// proxy into a module cache; verify
# re-hashes every zip and extracted tree. Timed with GOMAXPROCS=1 and with all processors,
# beside go mod graph (the module graph that verify loads first).
# Usage: bench/go_mod_verify.sh [path to the installed go] [path to go-modfetch-tool]
#        (defaults: build/stage/bin/go, build/bin/go-modfetch-tool)
set -eu
driver=${1:-build/stage/bin/go}
tool=${2:-build/bin/go-modfetch-tool}
bench_name=go_mod_verify
. "$(dirname "$0")/driver_bench_common.sh"
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2> /dev/null; rm -rf "$work"' EXIT

count=$(bench_size 200 3)
mkdir -p "$work/src" "$work/m"
printf 'module bench.example/main\n\ngo 1.17\n\nrequire (\n' > "$work/m/go.mod"
mods=
i=0
while [ $i -lt $count ]; do
  dir="$work/src/bench.example/m$i@v1.0.0"
  mkdir -p "$dir"
  printf 'module bench.example/m%d\n\ngo 1.17\n' $i > "$dir/go.mod"
  j=0
  while [ $j -lt 12 ]; do
    { printf 'package m%d\n\n/*\n' $i; head -c 4096 /dev/urandom | base64; printf '*/\n'; } > "$dir/f$j.go"
    j=$((j + 1))
  done
  printf '\tbench.example/m%d v1.0.0\n' $i >> "$work/m/go.mod"
  mods="$mods bench.example/m$i@v1.0.0"
  i=$((i + 1))
done
printf ')\n' >> "$work/m/go.mod"
"$tool" mkproxy "$work/src" "$work/proxy" > "$work/m/go.sum"

export GOPROXY="file://$work/proxy" GOSUMDB=off GOFLAGS= GOMODCACHE="$work/mc" GOENV=off
export GOROOT="${GOROOT:-$here/tests/go/Inputs/goroot}"
"$tool" download $mods > /dev/null 2>&1
cd "$work/m"
"$driver" mod verify
echo "$count modules, $(du -sh "$work/mc" | cut -f1) of cache, $(nproc) processors"

# The module graph alone (read serially before any hashing starts).
bench_hyperfine --warmup 1 --runs 5 -n "go mod graph" "$driver mod graph"
bench_hyperfine --warmup 1 --runs 10 \
  -n "GOMAXPROCS=1" "env GOMAXPROCS=1 $driver mod verify" \
  -n "all processors" "$driver mod verify"
