#!/bin/sh
# go list as editors and scripts run it: `go list -json ./...` over a synthetic GOPATH tree
# of 2,000 packages in five levels (each importing two of the next level), warm, which loads
# every package and runs the list build (action IDs from the sources, no compilation), and
# beside it `go list ./...` (loading only) and `go list -f '{{.ImportPath}} {{.Deps}}' ./...`
# (a template with the dependency lists). The build cache and the compiler driver are those
# of the staged tree.
# Usage: bench/go_list.sh [path to go]  (default: build/stage/bin/go)
set -eu
driver=${1:-build/stage/bin/go}
bench_name=go_list
. "$(dirname "$0")/driver_bench_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/go_tree.sh"
go_stub_goroot "$work/goroot"
go_tree "$work/gopath/src/gen" "$(bench_size 400 5)"
export GOROOT="$work/goroot" GOPATH="$work/gopath" GO111MODULE=off GOCACHE="$work/cache" \
  GOENV=off KOBGO=kobgo PATH="$(dirname "$driver"):$PATH"
cd "$work/gopath/src/gen"
"$driver" list -json ./... > "$work/out.json"
echo "$(grep -c '^{' "$work/out.json") package records"
bench_hyperfine --warmup 2 --runs 10 -N \
  "$driver list ./..." \
  "$driver list -f '{{.ImportPath}} {{.Deps}}' ./..." \
  "$driver list -json ./..."
