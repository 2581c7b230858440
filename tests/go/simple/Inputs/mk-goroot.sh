#!/bin/sh
# Lays out a Go root under DIR whose tool directory holds the logging stand-in
# tests/fakes/gotoolfake as vet, fix, doc, cover, cgo and godoc, beside "compile" and
# "buildid", which are no tools of the compiler-driver toolchain.
# Usage: mk-goroot.sh DIR FAKES
set -eu
tools=$1/pkg/tool/linux_ppc64le
mkdir -p "$1/src" "$tools"
for t in vet fix doc cover cgo godoc compile buildid; do
  ln -sf "$2/gotoolfake" "$tools/$t"
done
