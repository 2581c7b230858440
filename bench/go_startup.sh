#!/bin/sh
# Start-up time of the go command, which a build script starts for every command: `go help`
# (configuration, command table, help rendering) and `go frob` (configuration, checks,
# lookup, the unknown-command message), beside a C program that only exits (the cost of
# starting any process here).
# Usage: bench/go_startup.sh [path to go]  (default: build/stage/bin/go)
set -eu
driver=${1:-build/stage/bin/go}
bench_name=go_startup
. "$(dirname "$0")/driver_bench_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int main(void) { return 0; }\n' > "$work/exit0.c"
clang -O2 -o "$work/exit0" "$work/exit0.c"
mkdir -p "$work/goroot/src" "$work/gopath"
cd "$work"
# No go environment file and a Go root of its own, so the host's settings play no part.
export GOENV=off GOROOT="$work/goroot" GOPATH="$work/gopath" GOFLAGS=
bench_hyperfine --warmup 20 --runs 300 -N -i "$work/exit0" "$driver help" "$driver frob"
