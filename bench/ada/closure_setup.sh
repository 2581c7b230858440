# Sourced by the binder's benchmarks: checks that hyperfine and the staged programs are there
# (a missing hyperfine ends the caller with status 0), then lays out a temporary work
# directory ($work, removed at exit) with the stand-in toolchain and the test kit's run time,
# and exports PATH and TOSK_ROOT for them. Expects $build (absolute), $here and $name.
if ! command -v hyperfine > /dev/null 2>&1; then
  echo "$name: hyperfine is not installed; skipping" >&2
  exit 0
fi
for p in "$build/stage/bin/volebind" "$build/stage/bin/kob" "$build/bin/gen-closure" "$build/bin/adaproper"; do
  [ -x "$p" ] || { echo "$name: $p not found (make stage and the benchmarks target)" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
PATH=$build/stage/bin:$build/bin:$PATH
export PATH
sh "$here/../../tests/e2e/Inputs/make-toolchain.sh" "$work/tc" "$here/../../tests/fakes" "$build/bin" > /dev/null
sh "$here/../../tests/ada/Inputs/make-runtime.sh" "$work/rts" "$work/tc" > /dev/null
TOSK_ROOT=$work/rts
export TOSK_ROOT
