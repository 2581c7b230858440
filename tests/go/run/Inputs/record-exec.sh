#!/bin/sh
# Stands for an -exec program: appends its arguments as one line to LOG, then runs them.
# Usage: record-exec.sh LOG COMMAND [ARGS...]
log=$1
shift
printf '%s\n' "$*" >>"$log"
exec "$@"
