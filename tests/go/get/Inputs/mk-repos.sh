#!/bin/sh
# Makes the bare git repositories of the go get tests under DIR, for the code host
# get.netns.example:
#   app     the command app (printing "app"), importing liba and libb
#   liba    tagged go1 at a commit importing common; its later default branch imports a
#           repository that does not exist, so only the go1 checkout builds
#   libb    no go1 tag; imports common, and its test imports testdep
#   common  imported by liba and libb
#   testdep imported by libb's test only
#   stale   a package, for the stale checkout
# Usage: mk-repos.sh DIR
set -eu
dir=$1
h=get.netns.example
work=$dir/.work
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.com GIT_COMMITTER_NAME=t \
  GIT_COMMITTER_EMAIL=t@example.com GIT_CONFIG_NOSYSTEM=1 HOME=$dir
# repo NAME FILE CONTENT: a new repository whose first commit holds FILE.
repo() {
  mkdir -p "$work/$1"
  git -C "$work/$1" init -q -b master
  printf '%s\n' "$3" > "$work/$1/$2"
  commit "$1" first
}
commit() {
  git -C "$work/$1" add -A
  git -C "$work/$1" commit -q -m "$2"
}
repo app app.go "//fake:print app
package main

import (
	\"$h/liba\"
	\"$h/libb\"
)

func main() { liba.A(); libb.B() }"
repo liba a.go "package liba

import \"$h/common\"

// at go1
func A() int { return common.C() }"
git -C "$work/liba" tag go1
printf '%s\n' "package liba

import \"$h/nowhere\"

// at master
func A() int { return nowhere.N() }" > "$work/liba/a.go"
commit liba later
repo libb b.go "package libb

import \"$h/common\"

// at master
func B() int { return common.C() }"
# (The fixture Go root has no package testing.)
printf '%s\n' "package libb

import \"$h/testdep\"

func init() { testdep.T() }" > "$work/libb/b_test.go"
commit libb test
repo common c.go "package common

func C() int { return 1 }"
repo testdep t.go "package testdep

func T() {}"
repo stale s.go "package stale"
for r in "$work"/*; do
  git clone -q --bare "$r" "$dir/$(basename "$r")"
done
rm -rf "$work"
