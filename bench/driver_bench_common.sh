# Shared by the driver benchmark scripts (sourced, with bench_name and driver set): skips the
# benchmark with a message when hyperfine is missing, stops when the driver is not there, and
# makes the driver's path absolute so that the script may change directory.
if ! command -v hyperfine > /dev/null 2>&1; then
  echo "$bench_name: hyperfine is not installed; skipping" >&2
  exit 0
fi
if [ ! -x "$driver" ]; then
  echo "$bench_name: $driver not found (run make stage first)" >&2
  exit 1
fi
driver=$(cd "$(dirname "$driver")" && pwd)/$(basename "$driver")
