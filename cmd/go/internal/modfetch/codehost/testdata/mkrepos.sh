#!/usr/bin/env bash
# Makes small repositories for the code-host tests: mkrepos.sh TOOL DIR builds DIR/TOOL for
# one of git, hg, svn, bzr and fossil and prints the remote URL that reaches it. Each has a
# go.mod, a file in sub/ and a tag v1.0.0 on the first commit, and a second commit;
# git also has an annotated and a lightweight tag, a tag with a prefix, a branch and a third
# commit. Commit times are fixed.
set -eu
tool=$1
top=$(cd "$2" && pwd)
export HOME=$top/home USER=tester
mkdir -p "$HOME"
export GIT_AUTHOR_NAME=tester GIT_AUTHOR_EMAIL=tester@example.invalid
export GIT_COMMITTER_NAME=tester GIT_COMMITTER_EMAIL=tester@example.invalid
export HGUSER="tester <tester@example.invalid>" HGPLAIN=1
export BRZ_EMAIL="tester <tester@example.invalid>" BZR_EMAIL="tester <tester@example.invalid>"

files() {
  mkdir -p sub
  printf 'module example.invalid/m\n' > go.mod
  printf 'one\n' > sub/x.txt
}

case $tool in
git)
  d=$top/git
  git init -q -b main "$d"
  cd "$d"
  files
  git add .
  GIT_AUTHOR_DATE="2020-01-01T00:00:00Z" GIT_COMMITTER_DATE="2020-01-01T00:00:00Z" \
    git commit -q -m one
  GIT_COMMITTER_DATE="2020-01-01T00:00:00Z" git tag -a -m "release" v1.0.0
  printf 'two\n' > sub/x.txt
  GIT_AUTHOR_DATE="2020-01-02T00:00:00Z" GIT_COMMITTER_DATE="2020-01-02T00:00:00Z" \
    git commit -q -am two
  git tag v1.1.0
  git tag sub/v0.1.0
  git branch feature
  printf 'three\n' > sub/x.txt
  GIT_AUTHOR_DATE="2020-01-03T00:00:00Z" GIT_COMMITTER_DATE="2020-01-03T00:00:00Z" \
    git commit -q -am three
  echo "file://$d"
  ;;
hg)
  d=$top/hg
  hg init "$d"
  cd "$d"
  files
  hg add -q .
  hg commit -q -m one -d "2020-01-01 00:00:00 +0000"
  hg tag -d "2020-01-01 00:00:01 +0000" -r 0 v1.0.0
  printf 'two\n' > sub/x.txt
  hg commit -q -m two -d "2020-01-02 00:00:00 +0000"
  echo "file://$d"
  ;;
svn)
  d=$top/svn
  svnadmin create "$d"
  svn mkdir -q -m layout "file://$d/trunk" "file://$d/tags"
  svn checkout -q "file://$d/trunk" "$top/svn-wc"
  cd "$top/svn-wc"
  files
  svn add -q go.mod sub
  svn commit -q -m one
  svn copy -q -m tag "file://$d/trunk" "file://$d/tags/v1.0.0"
  printf 'two\n' > sub/x.txt
  svn commit -q -m two
  echo "file://$d/trunk"
  ;;
bzr)
  d=$top/bzr
  bzr init -q "$d"
  cd "$d"
  files
  bzr add -q .
  bzr commit -q -m one
  bzr tag -q v1.0.0
  printf 'two\n' > sub/x.txt
  bzr commit -q -m two
  echo "file://$d"
  ;;
fossil)
  d=$top/fossil
  mkdir -p "$d/wc"
  # Hashes of 40 digits, as the fossil info output is read.
  fossil init --sha1 --admin-user tester "$d/repo.fossil" > /dev/null
  cd "$d/wc"
  fossil open "$d/repo.fossil" > /dev/null
  files
  fossil add go.mod sub > /dev/null
  fossil commit --user tester -m one --tag v1.0.0 \
    > /dev/null
  printf 'two\n' > sub/x.txt
  # Same size, same second: only the hash tells the file changed.
  fossil commit --hash --user tester -m two > /dev/null
  echo "file://$d/repo.fossil"
  ;;
*)
  echo "mkrepos.sh: unknown tool $tool" >&2
  exit 2
  ;;
esac
