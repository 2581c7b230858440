#!/bin/sh
# Lays out a GOPATH under DIR: the command hello (printing "hello from go build"), which
# imports lib/a, which imports lib/b, and the command other (printing "other").
# Usage: mk-tree.sh DIR
set -eu
src=$1/src
mkdir -p "$src/hello" "$src/other" "$src/lib/a" "$src/lib/b"
cat >"$src/hello/hello.go" <<'GO'
//fake:print hello from go build
package main

import "lib/a"

func main() { a.A() }
GO
cat >"$src/other/other.go" <<'GO'
//fake:print other
//fake:exit 3
package main

func main() {}
GO
cat >"$src/lib/a/a.go" <<'GO'
package a

import "lib/b"

func A() int { return b.B() }
GO
cat >"$src/lib/b/b.go" <<'GO'
package b

func B() int { return 1 }
GO
