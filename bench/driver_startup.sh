#!/bin/sh
# Start-up time of the C++ driver: `olm++ -dumpversion` does everything a run does before
# its first phase that looks at inputs (response files, decoding, diagnostics set-up).
# Usage: bench/driver_startup.sh [path to olm++]  (default: build/stage/bin/olm++)
set -eu
driver=${1:-build/stage/bin/olm++}
bench_name=driver_startup
. "$(dirname "$0")/driver_bench_common.sh"
bench_hyperfine --warmup 20 --runs 500 "$driver -dumpversion"
