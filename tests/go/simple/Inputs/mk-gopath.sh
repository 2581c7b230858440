#!/bin/sh
# Lays out a GOPATH under DIR: package p (a source, a test, a file excluded by a build
# constraint, a badly laid out source and a sub-package p/sub), package tonly holding only a
# test, and package big with N files whose names are about 90 bytes long.
# Usage: mk-gopath.sh DIR N
set -eu
src=$1/src
mkdir -p "$src/p/sub" "$src/tonly" "$src/big"
printf 'package p\n\nfunc P() int {\nreturn 1\n}\n' >"$src/p/p.go"
printf 'package p\n\nimport "testing"\n\nfunc TestP(t *testing.T) {}\n' >"$src/p/p_test.go"
printf '//go:build ignore\n\npackage p\n' >"$src/p/ignored.go"
printf 'package sub\n' >"$src/p/sub/s.go"
printf 'package tonly\n' >"$src/tonly/x_test.go"
i=0
while [ "$i" -lt "$2" ]; do
  printf 'package big\n' >"$src/big/file_with_a_rather_long_name_to_fill_command_lines_quickly_number_$(printf %05d "$i").go"
  i=$((i + 1))
done
