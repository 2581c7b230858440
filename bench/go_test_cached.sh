#!/bin/sh
# go test over a synthetic GOPATH tree of 200 packages, each with one test file, through the
# compiler-driver toolchain of the tests (the staged kobgo, the fake compilers proper and
# linker wrapper, whose test binaries are shell scripts that run on this machine). The first
# run builds, links and runs every test binary and is timed once; the rerun must find every
# result in the test result cache ("(cached)" 200 times, no compile, no link) and is timed
# with hyperfine, as it is (vet runs before each package's tests, cached result or not) and
# with -vet=off; strace, when installed, counts the programs go starts in each (-vet=off: only
# the compiler driver's version probe, once per command).
# Usage: bench/go_test_cached.sh [path to go]  (default: build/stage/bin/go)
set -eu
driver=${1:-build/stage/bin/go}
bench_name=go_test_cached
. "$(dirname "$0")/driver_bench_common.sh"
repo=$(cd "$(dirname "$0")/.." && pwd)
bindir=$(dirname "$driver")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$repo/tests/e2e/Inputs/make-toolchain.sh" "$work/tc" "$repo/tests/fakes"
# The Go root of the go test suite: stand-ins for the test main's imports, vet and cover.
sh "$repo/tests/go/test/Inputs/mk-goroot.sh" "$work/goroot" "$repo/tests/fakes"

n=$(bench_size 200 3)
src="$work/gopath/src/gen"
i=0
while [ $i -lt $n ]; do
  mkdir -p "$src/p$i"
  printf 'package p%d\n\nfunc F() int { return %d }\n' $i $i >"$src/p$i/p.go"
  printf 'package p%d\n\nimport "testing"\n\nfunc TestF(t *testing.T) {}\n' $i >"$src/p$i/p_test.go"
  i=$((i + 1))
done

cat >"$work/run.sh" <<SH
#!/bin/sh
log=\$1
shift
cd "$src" && exec env PATH="$bindir:\$PATH" GOROOT="$work/goroot" \
  GOPATH="$work/gopath" GOCACHE="$work/cache" GOENV=off GO111MODULE=off \
  sh "$repo/tests/go/toolchain/Inputs/with-toolchain.sh" "$work/tc" "\$log" \
  "$driver" test "\$@" ./...
SH
chmod +x "$work/run.sh"

start=$(date +%s)
"$work/run.sh" "$work/cold.log" >"$work/cold.out"
echo "first run: $(($(date +%s) - start)) s;" \
  "ok lines: $(grep -c '^ok  ' "$work/cold.out")," \
  "compiles: $(grep -c '^goproper: ' "$work/cold.log")," \
  "links: $(grep -c '^linkwrap:' "$work/cold.log")"
"$work/run.sh" "$work/warm.log" >"$work/warm.out"
touch "$work/warm.log"
echo "rerun: cached: $(grep -c '(cached)$' "$work/warm.out")," \
  "compiles: $(grep -c '^goproper: ' "$work/warm.log" || true)," \
  "links: $(grep -c '^linkwrap:' "$work/warm.log" || true)"
if command -v strace >/dev/null 2>&1; then
  for flags in "" -vet=off; do
    strace -f -qq -e trace=execve -o "$work/strace.out" "$work/run.sh" "$work/strace.log" $flags >/dev/null
    # run.sh, env, the toolchain wrapper and go itself, less the failed tries of a PATH search.
    echo "rerun${flags:+ $flags}: programs started by go:" \
      "$(($(grep 'execve(' "$work/strace.out" | grep -vc ENOENT) - 4))"
  done
fi
bench_hyperfine --warmup 1 --runs 10 -N "$work/run.sh $work/hyperfine.log" \
  "$work/run.sh $work/hyperfine.log -vet=off"
