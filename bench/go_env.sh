#!/bin/sh
# go env as scripts and editors run it: `go env GOPATH` (start-up, the go environment file,
# the module root search for GOMOD and GOWORK) and `go env` whole (the same plus a builder's
# work directory and three probes of the C compiler for GOKOBFLAGS), beside `go frob`
# (start-up and the unknown-command message only), inside a module with a go environment
# file of a few settings.
# Usage: bench/go_env.sh [path to go]  (default: build/stage/bin/go)
set -eu
driver=${1:-build/stage/bin/go}
bench_name=go_env
. "$(dirname "$0")/driver_bench_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/goroot/src" "$work/gopath" "$work/mod/a/b"
printf 'module bench.example/m\n\ngo 1.21\n' > "$work/mod/go.mod"
printf '# settings\nGOPROXY=off\nGOSUMDB=off\nGOFLAGS=-mod=mod\nCGO_CFLAGS=-O1\n' > "$work/env"
cd "$work/mod/a/b"
# The compiler probes run the staged kob-16, as they would for a user of the installed tree.
PATH=$(dirname "$driver"):$PATH
export PATH GOENV="$work/env" GOROOT="$work/goroot" GOPATH="$work/gopath" GOCACHE="$work/cache"
bench_hyperfine --warmup 10 --runs 200 -N -i "$driver frob" "$driver env GOPATH" "$driver env"
