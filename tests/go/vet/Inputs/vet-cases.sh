#!/bin/sh
# Runs go vet once per line of a table of cases and prints, per case, what the vet tool of
# the tool directory received for the package p (its arguments before vet.cfg), or go
# vet's output and exit status when it failed. A case line is "GOFLAGS | ARGUMENTS"; lines
# starting with "#" are skipped. The go command runs through the RUNNER words.
# Usage: vet-cases.sh CASES LOG RUNNER...
set -u
cases=$1
log=$2
shift 2
while IFS='|' read -r goflags args; do
  case $goflags in "#"*) continue ;; esac
  goflags=$(echo $goflags)
  rm -f "$log"
  # The arguments are split at blanks on purpose.
  # shellcheck disable=SC2086
  if out=$(env GOFLAGS="$goflags" "$@" go vet $args 2>&1); then
    got=$(sed -n 's|^vet: ||p' "$log" | head -n 1 | sed 's| *[^ ]*/vet\.cfg$||')
    echo "[$goflags] $(echo $args) => [$got]"
  else
    echo "[$goflags] $(echo $args) => status $?: $(echo $out)"
  fi
done <"$cases"
