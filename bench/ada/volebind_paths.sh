#!/bin/sh
# The invocation paths of a circularity report: a's body calls, while it is elaborated, each
# of W subprograms of its first layer, each of those every subprogram of the next layer, and
# so on for L layers, the last layer calling b's Q; b's body calls a's P while it is
# elaborated. With full-path invocation data the report lists every one of the W^L simple
# paths from a's elaboration into b. Prints the path count and times the failing bind.
# Usage: bench/ada/volebind_paths.sh [build dir] [W] [L]   (default: build, 4, 8)
set -eu
build=${1:-build}
width=${2:-4}
layers=${3:-8}
build=$(cd "$build" && pwd)
name=volebind_paths
. "$(dirname "$0")/bind_kit.sh"
cd "$work"
sig() { echo "[$1 $2 $3 4 none]"; }
{
  echo "--! invocation: a f"
  echo "--! invocation: c b s b $(sig a a 1)"
  echo "--! invocation: c Z s b $(sig p a 2)"
  l=1
  while [ "$l" -le "$layers" ]; do
    i=1
    while [ "$i" -le "$width" ]; do
      echo "--! invocation: c Z s b $(sig "l${l}_$i" a $((l * 100 + i)))"
      i=$((i + 1))
    done
    l=$((l + 1))
  done
  i=1
  while [ "$i" -le "$width" ]; do
    echo "--! invocation: r c none $(sig a a 1) $(sig "l1_$i" a $((100 + i)))"
    echo "--! invocation: r c none $(sig "l${layers}_$i" a $((layers * 100 + i))) $(sig q b 2)"
    i=$((i + 1))
  done
  l=1
  while [ "$l" -lt "$layers" ]; do
    i=1
    while [ "$i" -le "$width" ]; do
      j=1
      while [ "$j" -le "$width" ]; do
        echo "--! invocation: r c none $(sig "l${l}_$i" a $((l * 100 + i))) $(sig "l$((l + 1))_$j" a $(((l + 1) * 100 + j)))"
        j=$((j + 1))
      done
      i=$((i + 1))
    done
    l=$((l + 1))
  done
  printf 'with B;\npackage body A is\n   procedure P is\n   begin\n      null;\n   end P;\nbegin\n   B.Q;\nend A;\n'
} > a.adb
printf 'package A is\n   procedure P;\nend A;\n' > a.ads
printf -- '--! invocation: a f\n--! invocation: c b s b %s\n--! invocation: c Z s b %s\n--! invocation: r c none %s %s\nwith A;\npackage body B is\n   procedure Q is\n   begin\n      null;\n   end Q;\nbegin\n   A.P;\nend B;\n' \
  "$(sig b b 1)" "$(sig q b 2)" "$(sig b b 1)" "$(sig p a 2)" > b.adb
printf 'package B is\n   procedure Q;\nend B;\n' > b.ads
kob -B"$work/tc/" -c a.adb
kob -B"$work/tc/" -c b.adb
volebind -n -c a.ali b.ali 2> report || true
echo "$(grep -c '^info:        path [0-9]*:$' report) paths, $(wc -l < report) report lines"
hyperfine --warmup 1 --runs 5 -N -i "volebind -n -c a.ali b.ali" \
  --command-name "circularity report ($width wide, $layers layers)"
