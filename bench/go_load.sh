#!/bin/sh
# Package loading warm: go list over synthetic GOPATH trees of 1,000 and 2,000 packages
# in five levels, each package importing two of the next level (so the import edges grow
# with the packages); the time per package should stay flat. The directory reads of one run
# are counted too (strace, when present): each package directory is read once.
# Usage: bench/go_load.sh [path to go]  (default: build/stage/bin/go)
set -eu
driver=${1:-build/stage/bin/go}
bench_name=go_load
. "$(dirname "$0")/driver_bench_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/go_tree.sh"
small=$(bench_size 1000 10)
large=$(bench_size 2000 20)
go_stub_goroot "$work/goroot"
for total in $small $large; do
  go_tree "$work/gopath$total/src/gen" $((total / 5))
done
export GOROOT="$work/goroot" GO111MODULE=off
if command -v strace > /dev/null; then
  for total in $small $large; do
    reads=$(cd "$work" && GOPATH="$work/gopath$total" strace -f -e trace=openat -o "$work/trace" \
      "$driver" list -e gen/... > /dev/null && grep -c 'O_DIRECTORY' "$work/trace" || true)
    echo "$total packages: $reads directory opens"
  done
fi
bench_hyperfine --warmup 2 --runs 10 -N \
  "env GOPATH=$work/gopath$small $driver list -e gen/..." \
  "env GOPATH=$work/gopath$large $driver list -e gen/..."
