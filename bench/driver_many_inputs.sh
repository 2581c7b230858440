#!/bin/sh
# The listing of a run with many inputs: `olm++ -### f0.cc ... f9999.cc` plans 10,000
# compilations, 10,000 assemblies and one link and lists them on standard error, without
# running anything. Beside it, Debian's clang++ driver listing the same names, as a yardstick
# for what a driver costs per input. Standard error goes to /dev/null for both.
# Usage: bench/driver_many_inputs.sh [path to olm++] [number of inputs]
#        (defaults: build/stage/bin/olm++, 10000)
set -eu
driver=${1:-build/stage/bin/olm++}
bench_name=driver_many_inputs
. "$(dirname "$0")/driver_bench_common.sh"
count=${2:-$(bench_size 10000 10)}
if ! command -v clang++ > /dev/null 2>&1; then
  echo "driver_many_inputs: clang++ is not installed; skipping" >&2
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
i=0
names=
while [ "$i" -lt "$count" ]; do
  : > "f$i.cc"
  names="$names f$i.cc"
  i=$((i + 1))
done
# Both drivers make their temporary names in TMPDIR; keep them out of the system's /tmp.
mkdir tmp
export TMPDIR="$work/tmp"
# The link asks for the plug-in file; an empty one in a -B directory serves a listing.
mkdir tc
: > tc/ltoplugin.so
bench_hyperfine --warmup 1 --runs 5 --shell=none --output=null \
  --command-name "olm++ -### ($count inputs)" "$driver -B$work/tc/ -###$names" \
  --command-name "clang++ -### ($count inputs)" "clang++ -###$names"
