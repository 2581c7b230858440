#!/bin/sh
# The start of a compilation: `olm++ -### -c x.cc` reads its options and specs, finds its
# programs and lists the commands it would run, beside a program that does nothing but start
# /bin/true and wait for it (the least a driver that runs a child costs), and Debian's clang
# driver listing the same compilation. Standard error goes to /dev/null.
# Usage: bench/driver_start_vs_spawn.sh [path to olm++]  (default: build/stage/bin/olm++)
set -eu
driver=${1:-build/stage/bin/olm++}
bench_name=driver_start_vs_spawn
. "$(dirname "$0")/driver_bench_common.sh"
if ! command -v clang > /dev/null 2>&1; then
  echo "driver_start_vs_spawn: clang is not installed; skipping" >&2
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat > spawn.c <<'C'
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
int main(void) {
  char* argv[] = {"/bin/true", 0};
  pid_t pid;
  int status;
  if (posix_spawn(&pid, "/bin/true", 0, 0, argv, environ) != 0)
    return 1;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
C
clang -O2 -o spawn-true spawn.c
: > x.cc
mkdir tmp
export TMPDIR="$work/tmp"
exec hyperfine --warmup 20 --runs 300 --shell=none --output=null \
  --command-name "spawn /bin/true" "$work/spawn-true" \
  --command-name "olm++ -### -c x.cc" "$driver -### -c x.cc" \
  --command-name "clang -### -c x.cc" "clang -### -c x.cc"
