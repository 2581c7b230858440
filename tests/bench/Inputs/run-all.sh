#!/bin/sh
# Runs every bench script (but the two it sources) at tiny sizes with the stand-in hyperfine,
# each with a TMPDIR of its own, and prints per script its exit status and how many entries
# it left in that TMPDIR.
# Usage: run-all.sh BENCH_DIR STAGE BUILD WORK
bench=$1 stage=$2 build=$3 work=$4
export KOB_BENCH_TINY=1 PP_VS_CLANG_SIZES=0.05 PP_VS_CLANG_MACRO_SIZES=0.05 PP_VS_CLANG_XMACRO_SIZES=0.05
export PP_VS_CLANG_RUNS=1
export PATH="$(cd "$(dirname "$0")" && pwd):$PATH" FAKE_HYPERFINE_LOG="$work/hyperfine.log"
for script in "$bench"/*.sh; do
  name=$(basename "$script" .sh)
  case $name in
  driver_bench_common | go_tree) continue ;;
  ada_prep) args="$build/bin/voleprep" ;;
  ada_startup) args="$build/bin/ada-probe" ;;
  driver_*) args="$stage/bin/olm++" ;;
  gotidy_list) args="$stage/bin/gotidy" ;;
  go_list_corpus | go_load_modules) args="$stage/bin/go $build/bin" ;;
  go_mod_verify) args="$stage/bin/go $build/bin/go-modfetch-tool" ;;
  go_modfetch_download) args="$build/bin/go-modfetch-tool" ;;
  pp_vs_clang) args="$build/bin/pp-tool" ;;
  *) args="$stage/bin/go" ;;
  esac
  tmp="$work/tmp-$name"
  mkdir -p "$tmp"
  # shellcheck disable=SC2086
  (cd "$work" && TMPDIR="$tmp" sh "$script" $args > "$work/$name.out" 2>&1)
  status=$?
  echo "$name: status=$status left=$(ls -A "$tmp" | wc -l) hyperfine=$(grep -c . "$FAKE_HYPERFINE_LOG" 2> /dev/null || echo 0)"
  rm -f "$FAKE_HYPERFINE_LOG"
  [ $status -eq 0 ] || sed "s/^/  $name: /" "$work/$name.out"
done
