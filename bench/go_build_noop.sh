#!/bin/sh
# go build over a synthetic GOPATH tree of 1,000 packages: 10 commands importing 198
# libraries of the first of five levels (198 each, every library importing two of the next),
# through the compiler-driver toolchain of the tests (the staged kobgo, the fake compilers
# proper and linker wrapper, the real cross assembler, archiver and linker). The cold build
# is counted from the fakes' log (compiles, archiver runs, links); the warm no-op
# `go build -o bin/ ./...` is timed with hyperfine and must start no compile and no link.
# Usage: bench/go_build_noop.sh [path to go]  (default: build/stage/bin/go)
set -eu
driver=${1:-build/stage/bin/go}
bench_name=go_build_noop
. "$(dirname "$0")/driver_bench_common.sh"
repo=$(cd "$(dirname "$0")/.." && pwd)
bindir=$(dirname "$driver")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$repo/tests/e2e/Inputs/make-toolchain.sh" "$work/tc" "$repo/tests/fakes"
# Counts the archiver runs: a wrapper that logs, then runs the cross archiver.
for ar in /usr/bin/powerpc64le-*linux-gnu-ar; do :; done
printf '#!/bin/sh\necho "ar: $*" >>"$FAKE_LOG"\nexec %s "$@"\n' "$ar" >"$work/ar"
chmod +x "$work/ar"

per=$(bench_size 198 4)
src="$work/gopath/src/gen"
. "$(dirname "$0")/go_tree.sh"
go_tree "$src" $per
m=0
while [ $m -lt 10 ]; do
  mkdir -p "$src/cmd$m"
  {
    echo "//fake:print cmd$m"
    echo "package main"
    echo "import ("
    j=$((m * 20))
    while [ $j -lt $(((m + 1) * 20)) ] && [ $j -lt $per ]; do
      echo "	_ \"gen/l0/p$j\""
      j=$((j + 1))
    done
    echo ")"
    echo "func main() {}"
  } >"$src/cmd$m/main.go"
  m=$((m + 1))
done

cat >"$work/run.sh" <<SH
#!/bin/sh
cd "$src" && exec env PATH="$bindir:\$PATH" GOROOT="$repo/tests/go/Inputs/toolchain/goroot" \
  GOPATH="$work/gopath" GOCACHE="$work/cache" GOENV=off GO111MODULE=off AR="$work/ar" \
  sh "$repo/tests/go/toolchain/Inputs/with-toolchain.sh" "$work/tc" "\$1" \
  "$driver" build -o "$work/bin/" ./...
SH
chmod +x "$work/run.sh"

start=$(date +%s)
"$work/run.sh" "$work/cold.log"
echo "cold build: $(($(date +%s) - start)) s;" \
  "compiles: $(grep -c '^goproper: .*/src/gen/' "$work/cold.log")," \
  "archiver runs: $(grep -c '^ar: ' "$work/cold.log")," \
  "links: $(grep -c '^linkwrap:' "$work/cold.log")"
"$work/run.sh" "$work/warm.log"
touch "$work/warm.log"
echo "warm build: compiles: $(grep -c '^goproper: .*/src/gen/' "$work/warm.log" || true)," \
  "links: $(grep -c '^linkwrap:' "$work/warm.log" || true)"
bench_hyperfine --warmup 1 --runs 10 -N "$work/run.sh $work/hyperfine.log"
