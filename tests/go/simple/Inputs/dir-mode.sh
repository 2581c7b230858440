#!/bin/sh
# Run in place of a compiler given "-o OUT": appends the permission bits and the owner of
# OUT's directory ("700 root") and the directory's path to FAKE_MODE_LOG.
while [ $# -gt 0 ]; do
  [ "$1" = -o ] && out=$2
  shift
done
d=$(dirname "$out")
stat -c '%a %U' "$d" >>"$FAKE_MODE_LOG"
echo "$d" >>"$FAKE_MODE_LOG"
exit 1
