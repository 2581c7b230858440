#!/bin/sh
# Package loading in module mode, warm: the five-level tree of go_tree.sh (2,000 packages, each
# importing two of the next level) with every level a module: the main module holds the
# first level, four modules at go 1.17 served by a file:// proxy and already in the module
# cache hold the others. Timed: go list -e ./... (the whole package loader) and
# go-modload-tool packages ./... (the module loader alone), beside go list -e over the same
# tree in GOPATH mode.
# Usage: bench/go_load_modules.sh [path to go] [directory of go-modload-tool and
#        go-modfetch-tool]  (defaults: build/stage/bin/go, build/bin)
set -eu
driver=${1:-build/stage/bin/go}
bin=${2:-build/bin}
bench_name=go_load_modules
. "$(dirname "$0")/driver_bench_common.sh"
bin=$(cd "$bin" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
mkdir -p "$work/goroot/src/runtime"
echo 'package runtime' > "$work/goroot/src/runtime/runtime.go"
. "$(dirname "$0")/go_tree.sh"
go_tree "$work/gopath/src/gen" "$(bench_size 400 5)"

# The same tree as modules: gen.example/l0 is the main module, l1 to l4 come from the proxy.
cp -r "$work/gopath/src/gen" "$work/tree"
find "$work/tree" -name '*.go' -exec sed -i 's|"gen/|"gen.example/|' {} +
for level in 1 2 3 4; do
  dir="$work/src/gen.example/l$level@v1.0.0"
  mkdir -p "$dir"
  mv "$work/tree/l$level"/* "$dir"
  {
    printf 'module gen.example/l%s\n\ngo 1.17\n' "$level"
    [ "$level" -lt 4 ] && printf '\nrequire gen.example/l%s v1.0.0\n' $((level + 1))
  } > "$dir/go.mod"
done
mv "$work/tree/l0" "$work/main"
printf 'module gen.example/l0\n\ngo 1.17\n\nrequire (\n' > "$work/main/go.mod"
for level in 1 2 3 4; do
  printf '\tgen.example/l%s v1.0.0\n' "$level" >> "$work/main/go.mod"
done
printf ')\n' >> "$work/main/go.mod"
"$bin/go-modfetch-tool" mkproxy "$work/src" "$work/proxy" > "$work/main/go.sum"

export GOROOT="$work/goroot" GOMODCACHE="$work/modcache" GOSUMDB=off
# Fill the module cache once; the timed runs may not reach the proxy.
(cd "$work/main" && GO111MODULE=on GOPROXY="file://$work/proxy" "$driver" list -e ./... > /dev/null)
count=$(cd "$work/main" && GO111MODULE=on GOPROXY=off "$bin/go-modload-tool" packages ./... |
  grep -c '^gen.example/')
echo "module mode: $count packages loaded"
cd "$work/main"
bench_hyperfine --warmup 2 --runs 10 -N \
  "env GO111MODULE=off GOPATH=$work/gopath $driver list -e gen/..." \
  "env GO111MODULE=on GOPROXY=off $driver list -e ./..." \
  "env GO111MODULE=on GOPROXY=off $bin/go-modload-tool packages ./..."
