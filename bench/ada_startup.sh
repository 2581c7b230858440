#!/bin/sh
# Start-up cost of an Ada tool: `ada-probe` with no sub-command stores the command line,
# starts its units in order, runs an empty main procedure and finalises, exactly as every
# Ada tool does around its own work. Prints hyperfine's timing, then the peak resident set
# size of one run.
# Usage: bench/ada_startup.sh [path to ada-probe]  (default: build/bin/ada-probe)
set -eu
probe=${1:-build/bin/ada-probe}
if ! command -v hyperfine > /dev/null 2>&1; then
  echo "ada_startup: hyperfine is not installed; skipping" >&2
  exit 0
fi
if [ ! -x "$probe" ]; then
  echo "ada_startup: $probe not found (build the ada-probe target first)" >&2
  exit 1
fi
hyperfine --warmup 20 --runs 1000 -N "$probe"
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f "ada_startup: peak RSS %M KiB" "$probe"
else
  echo "ada_startup: /usr/bin/time is not installed; no peak RSS" >&2
fi
