#!/bin/sh
# Lays out a Go root for go test in DIR: the toolchain fixture's Go root, the packages every
# generated test main imports (os, reflect, testing, testing/internal/testdeps) and
# sync/atomic as one-line stand-ins (the compiler-driver toolchain compiles none of them),
# and tests/fakes/gotoolfake as the tool directory's vet and cover (which answer -V=full with
# a version line first).
# Usage: mk-goroot.sh DIR FAKES
set -eu
dir=$1
fakes=$2
here=$(dirname "$0")
rm -rf "$dir"
cp -R "$here/../../Inputs/toolchain/goroot" "$dir"
for p in os reflect testing testing/internal/testdeps sync/atomic; do
  mkdir -p "$dir/src/$p"
  printf 'package %s\n' "$(basename "$p")" >"$dir/src/$p/$(basename "$p").go"
done
for t in vet cover; do
  printf '#!/bin/sh\n[ "$*" != -V=full ] || exec echo "%s version go1.18 kobgo 16"\nFAKE_NAME=%s exec %s "$@"\n' \
    "$t" "$t" "$fakes/gotoolfake" >"$dir/pkg/tool/linux_ppc64le/$t"
  chmod +x "$dir/pkg/tool/linux_ppc64le/$t"
done
