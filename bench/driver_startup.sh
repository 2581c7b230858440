#!/bin/sh
# Start-up time of the C++ driver: `olm++ -dumpversion` does everything a run does before
# its first phase that looks at inputs (response files, decoding, diagnostics set-up).
# Usage: bench/driver_startup.sh [path to olm++]  (default: build/stage/bin/olm++)
set -eu
driver=${1:-build/stage/bin/olm++}
if ! command -v hyperfine > /dev/null 2>&1; then
  echo "driver_startup: hyperfine is not installed; skipping" >&2
  exit 0
fi
if [ ! -x "$driver" ]; then
  echo "driver_startup: $driver not found (run make stage first)" >&2
  exit 1
fi
exec hyperfine --warmup 20 --runs 500 "$driver -dumpversion"
