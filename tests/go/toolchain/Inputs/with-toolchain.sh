#!/bin/sh
# Runs a command with the compiler-driver toolchain of DIR (laid out by make-toolchain.sh):
# the installed kobgo as KOBGO, the fake compilers proper and the real cross assembler and
# linker through COMPILER_PATH and LIBRARY_PATH, the cross archiver as AR. Fakes log to LOG.
# Usage: with-toolchain.sh DIR LOG COMMAND...
set -eu
dir=$1
log=$2
shift 2
for t in /usr/bin/powerpc64le-*linux-gnu-ar; do ar=$t; done
for t in /usr/bin/powerpc64le-*linux-gnu-ld; do ld=$t; done
export KOBGO="${KOBGO:-kobgo}" COMPILER_PATH="$dir" LIBRARY_PATH="$dir" AR="${AR:-$ar}" \
  FAKE_REAL_LD="$ld" FAKE_LOG="$log"
exec "$@"
