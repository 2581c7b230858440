#!/usr/bin/env bash
# Runs a command in a network namespace of its own (tests/go/netns-run.sh) where
# meta.netns.example answers go-import discovery with the meta tags given
# (Inputs/meta-server.py); the command's exit status is this script's.
# Usage: with-meta.sh PREFIX VCS REPO [PREFIX VCS REPO...] -- COMMAND [ARG...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KOB_NETNS_ADDR:-}" ]; then
  exec bash "$here/../../netns-run.sh" meta.netns.example -- bash "$here/with-meta.sh" "$@"
fi
tags=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  tags+=("$1")
  shift
done
shift
ready=$(mktemp)
python3 "$here/meta-server.py" "$KOB_NETNS_ADDR" "${tags[@]}" > "$ready" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q ready "$ready" && break
  sleep 0.1
done
if ! grep -q ready "$ready"; then
  cat "$ready" >&2
  kill "$server"
  exit 1
fi
rm -f "$ready"
"$@"
status=$?
kill "$server" 2> /dev/null
wait "$server" 2> /dev/null
exit "$status"
