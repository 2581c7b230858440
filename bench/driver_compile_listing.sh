#!/bin/sh
# Cost of one whole driver run that plans a compilation: `olm++ -### -c hello.cc` reads the
# specs, classifies the input, expands the C++ compile and assembler specs and lists the
# command lines without running them. Beside it, a tiny C program that only spawns
# /bin/true and waits: the floor a driver that starts one child cannot beat; and, as a
# yardstick, Debian's clang driver listing the same compilation (when clang is there).
# Usage: bench/driver_compile_listing.sh [path to olm++]  (default: build/stage/bin/olm++)
set -eu
driver=${1:-build/stage/bin/olm++}
bench_name=driver_compile_listing
. "$(dirname "$0")/driver_bench_common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'int main() { return 0; }\n' > "$work/hello.cc"
cat > "$work/spawn_true.c" <<'C'
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
int main(void) {
  char* argv[] = {"/bin/true", 0};
  pid_t pid;
  int status;
  if (posix_spawn(&pid, "/bin/true", 0, 0, argv, environ) != 0)
    return 1;
  return waitpid(pid, &status, 0) == pid && status == 0 ? 0 : 1;
}
C
clang -O2 -o "$work/spawn_true" "$work/spawn_true.c"
cd "$work"
# Standard error (the listing) goes to /dev/null for all.
bench_hyperfine --warmup 20 --runs 300 -N --output=null \
  "$driver -### -c hello.cc" \
  "$work/spawn_true" \
  "clang -### -c hello.cc"
