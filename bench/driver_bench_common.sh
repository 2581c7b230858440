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

# Runs hyperfine as a child of the script, never through exec: exec would replace the shell,
# so its EXIT trap (the removal of the work directory) would never run. The load average
# comes before and after the figures: on a shared machine they mean little without it.
bench_hyperfine() {
  echo "$bench_name: load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  hyperfine "$@"
  echo "$bench_name: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
}

# A size of the set-up: the default, or with KOB_BENCH_TINY set the tiny one (the test that
# runs every script's set-up and looks for anything left behind uses it).
bench_size() {
  if [ -n "${KOB_BENCH_TINY:-}" ]; then echo "$2"; else echo "$1"; fi
}
