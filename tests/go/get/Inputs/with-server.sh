#!/usr/bin/env bash
# Runs a command in a network namespace of its own (tests/go/netns-run.sh) where
# get.netns.example is a code host serving the bare git repositories of REPOS
# (Inputs/server.py); the command's exit status is this script's.
# Usage: with-server.sh REPOS COMMAND [ARG...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KOB_NETNS_ADDR:-}" ]; then
  exec bash "$here/../../netns-run.sh" get.netns.example -- bash "$here/with-server.sh" "$@"
fi
repos=$1
shift
ready=$(mktemp)
python3 "$here/server.py" "$KOB_NETNS_ADDR" get.netns.example "$repos" > "$ready" 2>&1 &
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
