#!/bin/sh
# go list -e all over real third-party code, side by side with reading the first 4 KiB of
# every Go file of it (the least a package loader must read): the Debian Go corpus (the
# files of the packages scripts/go-corpus-packages names, never the rest of
# /usr/share/gocode/src) laid out COPIES times (default 17, about 1,000 packages), each copy
# with its imports rewritten to stay inside it. GOPATH mode: the copies are GOPATH trees;
# module mode: each copy is a module (copyN.example/c v1.0.0) in the module cache, required
# by a main module, listed by the patterns copyN.example/c/... . Prints wall and CPU time and peak memory of one run of each (GNU time),
# then times the three with hyperfine.
# Usage: bench/go_list_corpus.sh [path to go] [directory of go-modfetch-tool] [COPIES]
#        (defaults: build/stage/bin/go, build/bin, 17)
set -eu
driver=${1:-build/stage/bin/go}
bin=${2:-build/bin}
bench_name=go_list_corpus
here=$(cd "$(dirname "$0")" && pwd)
. "$here/driver_bench_common.sh"
copies=${3:-$(bench_size 17 1)}
bin=$(cd "$bin" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
root="$work/corpus"
sh "$here/../tests/tools/go-corpus" copy "$root"
[ -n "$(ls -A "$root")" ] || { echo "$bench_name: the Go corpus is not installed; skipping" >&2; exit 0; }
mkdir -p "$work/goroot/src/runtime" "$work/gopath/src" "$work/mods" "$work/main"
echo 'package runtime' > "$work/goroot/src/runtime/runtime.go"
printf 'module bench.example/main\n\ngo 1.17\n\nrequire (\n' > "$work/main/go.mod"
patterns=""
printf 'package main\n\nimport (\n' > "$work/main/main.go"
i=1
while [ $i -le "$copies" ]; do
  mod=copy$i.example/c
  dst="$work/mods/$mod@v1.0.0"
  mkdir -p "$dst"
  cp -R "$root"/. "$dst"/
  find "$dst" -name '*.go' -exec sed -i -e "s|\"github.com/|\"$mod/github.com/|" \
    -e "s|\"gopkg.in/|\"$mod/gopkg.in/|" {} +
  find "$dst" -name go.mod -delete
  printf 'module %s\n\ngo 1.17\n' "$mod" > "$dst/go.mod"
  mkdir -p "$work/gopath/src/$mod"
  cp -R "$dst"/. "$work/gopath/src/$mod"/
  printf '\t%s v1.0.0\n' "$mod" >> "$work/main/go.mod"
  patterns="$patterns $mod/..."
  printf '\t_ "%s/github.com/pkg/errors"\n' "$mod" >> "$work/main/main.go"
  i=$((i + 1))
done
printf ')\n' >> "$work/main/go.mod"
printf ')\n\nfunc main() {}\n' >> "$work/main/main.go"
# Many modules, one root: each repository of each copy is a module of its own
# (copyN.example/github.com/OWNER/REPO, copyN.example/gopkg.in/yaml.v3), and the main module
# "bench.example/one" is one package that imports every library package of them all; it is
# listed with -deps ./... .
mkdir -p "$work/one"
python3 - "$work" "$copies" <<'PY'
import os, shutil, sys
work, copies = sys.argv[1], int(sys.argv[2])
mods, imports = [], []
for i in range(1, copies + 1):
    base = f"{work}/mods/copy{i}.example/c@v1.0.0"
    repos = [os.path.join(h, o, r) for h in ("github.com",) if os.path.isdir(f"{base}/{h}")
             for o in sorted(os.listdir(f"{base}/{h}")) for r in sorted(os.listdir(f"{base}/{h}/{o}"))]
    repos += [os.path.join("gopkg.in", r) for r in sorted(os.listdir(f"{base}/gopkg.in"))] \
        if os.path.isdir(f"{base}/gopkg.in") else []
    for repo in repos:
        mod = f"copy{i}.example/c/{repo}"
        dst = f"{work}/manymods/{mod}@v1.0.0"
        shutil.copytree(f"{base}/{repo}", dst)
        for root, dirs, files in os.walk(dst):
            dirs[:] = [d for d in dirs if d not in ("testdata", "vendor") and not d.startswith((".", "_"))]
            if "go.mod" in files:
                os.remove(os.path.join(root, "go.mod"))
            gos = [f for f in files if f.endswith(".go") and not f.endswith("_test.go")]
            if gos and not any("package main" in open(os.path.join(root, f), errors="replace").read(4096) for f in gos):
                imports.append(mod + root[len(dst):])
        with open(f"{dst}/go.mod", "w") as f:
            f.write(f"module {mod}\n\ngo 1.17\n")
        mods.append(mod)
with open(f"{work}/one/go.mod", "w") as f:
    f.write("module bench.example/one\n\ngo 1.17\n\nrequire (\n")
    f.writelines(f"\t{m} v1.0.0\n" for m in mods)
    f.write(")\n")
with open(f"{work}/one/main.go", "w") as f:
    f.write("package main\n\nimport (\n")
    f.writelines(f'\t_ "{p}"\n' for p in imports)
    f.write(")\n\nfunc main() {}\n")
PY
"$bin/go-modfetch-tool" mkproxy "$work/mods" "$work/proxy" > "$work/main/go.sum"
"$bin/go-modfetch-tool" mkproxy "$work/manymods" "$work/proxy-many" > "$work/one/go.sum"
export GOROOT="$work/goroot" GOMODCACHE="$work/modcache" GOSUMDB=off GOFLAGS=-modcacherw
(cd "$work/main" && GO111MODULE=on GOPROXY="file://$work/proxy" "$driver" mod download)
(cd "$work/one" && GO111MODULE=on GOPROXY="file://$work/proxy-many" "$driver" mod download)
find "$work/manymods" -name '*.go' > "$work/one-files"
cat > "$work/one-heads.sh" << SH
xargs -d '\n' head -q -c 4096 < "$work/one-files" > /dev/null
SH
onepkgs=$(cd "$work/one" && GO111MODULE=on GOPROXY=off "$driver" list -e -deps ./... | wc -l)
echo "$bench_name: one root: $(find "$work/manymods" -name go.mod | wc -l) modules, $onepkgs packages, $(wc -l < "$work/one-files") Go files"
files=$(find "$work/gopath/src" -name '*.go' | wc -l)
pkgs=$(GO111MODULE=off GOPATH="$work/gopath" "$driver" list -e all | wc -l)
mpkgs=$(cd "$work/main" && GO111MODULE=on GOPROXY=off "$driver" list -e $patterns | wc -l)
echo "$bench_name: $pkgs packages in GOPATH mode, $mpkgs in module mode, $files Go files"
cat > "$work/heads.sh" << SH
find "$work/gopath/src" -name '*.go' -print0 | xargs -0 head -q -c 4096 > /dev/null
SH
# once COMMAND...: one run of each command, its wall and CPU time and peak memory.
once() {
  for cmd in "$@"; do
    /usr/bin/time -f "%e s wall, %U+%S s CPU, %M KiB: $cmd" $cmd > /dev/null
  done
}
cd "$work/main"
once "sh $work/heads.sh" \
  "env GO111MODULE=off GOPATH=$work/gopath $driver list -e all" \
  "env GO111MODULE=on GOPROXY=off $driver list -e$patterns"
bench_hyperfine --warmup 2 --runs 10 -N \
  "sh $work/heads.sh" \
  "env GO111MODULE=off GOPATH=$work/gopath $driver list -e all" \
  "env GO111MODULE=on GOPROXY=off $driver list -e$patterns"
# Many modules, one root, at GOMAXPROCS 1, 4 and the default, beside reading the heads.
cd "$work/one"
once "sh $work/one-heads.sh" \
  "env GO111MODULE=on GOPROXY=off GOMAXPROCS=1 $driver list -e -deps ./..." \
  "env GO111MODULE=on GOPROXY=off $driver list -e -deps ./..."
bench_hyperfine --warmup 2 --runs 10 -N \
  "sh $work/one-heads.sh" \
  "env GO111MODULE=on GOPROXY=off GOMAXPROCS=1 $driver list -e -deps ./..." \
  "env GO111MODULE=on GOPROXY=off GOMAXPROCS=4 $driver list -e -deps ./..." \
  "env GO111MODULE=on GOPROXY=off $driver list -e -deps ./..."
