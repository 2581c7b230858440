#!/usr/bin/env bash
# Runs a command in a network namespace of its own (tests/go/netns-run.sh) where HOSTS
# resolve to the namespace's address and SERVER, a python3 script given that address as its
# first argument, answers for them; SERVER prints "ready" once it listens. The command's exit
# status is this script's.
# Usage: with-netns-server.sh HOSTS SERVER [SERVER-ARG...] -- COMMAND [ARG...]
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KOB_NETNS_ADDR:-}" ]; then
  hosts=$1
  shift
  exec bash "$here/../netns-run.sh" "$hosts" -- bash "$here/with-netns-server.sh" "$hosts" "$@"
fi
shift
server=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  server+=("$1")
  shift
done
shift
ready=$(mktemp)
python3 "${server[0]}" "$KOB_NETNS_ADDR" "${server[@]:1}" > "$ready" 2>&1 &
pid=$!
for _ in $(seq 100); do
  grep -q ready "$ready" && break
  sleep 0.1
done
if ! grep -q ready "$ready"; then
  cat "$ready" >&2
  kill "$pid"
  exit 1
fi
rm -f "$ready"
"$@"
status=$?
kill "$pid" 2> /dev/null
wait "$pid" 2> /dev/null
exit "$status"
