#!/bin/sh
# Module downloads: 200 module versions (the Debian Go corpus at Debian's versions, each
# repository at 20 patch versions) from a file:// proxy into an empty module cache, every
# zip fetched, hashed, checked against go.sum and extracted read-only; with one download at
# a time and with one per processor. Reports hyperfine's times and the peak number of
# threads of one parallel run (sampled from /proc every 5 ms).
# Usage: bench/go_modfetch_download.sh [path to go-modfetch-tool]
#        (default: build/bin/go-modfetch-tool)
set -eu
driver=${1:-build/bin/go-modfetch-tool}
bench_name=go_modfetch_download
. "$(dirname "$0")/driver_bench_common.sh"
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2> /dev/null; rm -rf "$work"' EXIT
count=$(sh "$here/tests/go/modfetch/Inputs/corpus-src.sh" "$work/src" "$(bench_size 20 1)")
echo "$count module versions"
"$driver" mkproxy "$work/src" "$work/proxy" > /dev/null
mods=$(cd "$work/src" && ls -d */*/*@* gopkg.in/*@* | tr '\n' ' ')
export GOPROXY="file://$work/proxy" GOSUMDB=off GOFLAGS=
clean="chmod -R u+w $work/mc 2> /dev/null; rm -rf $work/mc $work/m; mkdir -p $work/m; touch $work/m/go.sum"
run="env GOMODCACHE=$work/mc $driver -cmd 'mod download' -gosum $work/m/go.sum -w"

sh -c "$clean"
env GOMODCACHE="$work/mc" "$driver" -cmd 'mod download' -gosum "$work/m/go.sum" -w download $mods > /dev/null &
pid=$!
peak=0
while kill -0 "$pid" 2> /dev/null; do
  n=$(ls "/proc/$pid/task" 2> /dev/null | wc -l)
  [ "$n" -gt "$peak" ] && peak=$n
  sleep 0.005
done
wait "$pid"
echo "peak threads of one parallel run: $peak ($(nproc) processors)"

bench_hyperfine --warmup 1 --runs 5 --prepare "$clean" \
  -n "one at a time" "$run -p 1 download $mods" \
  -n "one per processor" "$run download $mods"
