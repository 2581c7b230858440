# Sourced by the binder's benchmarks: checks hyperfine and the staged programs, then lays out
# a work directory ($work, removed at exit) with the test kit's toolchain and run time, puts
# the staged and built programs on PATH and points TOSK_ROOT at the run time.
# Needs $name (for messages) and $build (an absolute build directory).
if ! command -v hyperfine > /dev/null 2>&1; then
  echo "$name: hyperfine is not installed; skipping" >&2
  exit 0
fi
for p in "$build/stage/bin/volebind" "$build/stage/bin/kob" "$build/bin/gen-closure" "$build/bin/adaproper"; do
  [ -x "$p" ] || { echo "$name: $p not found (make stage and the benchmarks target)" >&2; exit 1; }
done
kit=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
PATH=$build/stage/bin:$build/bin:$PATH
export PATH
sh "$kit/tests/e2e/Inputs/make-toolchain.sh" "$work/tc" "$kit/tests/fakes" "$build/bin" > /dev/null
sh "$kit/tests/ada/Inputs/make-runtime.sh" "$work/rts" "$work/tc" > /dev/null
TOSK_ROOT=$work/rts
export TOSK_ROOT
