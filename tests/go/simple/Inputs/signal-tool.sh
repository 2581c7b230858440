#!/bin/sh
# Starts a command in the background with FAKE_WAIT=READY, sends it SIGNAL once the tool it
# runs has touched READY, and prints the command's exit status as "status=N".
# Usage: signal-tool.sh READY SIGNAL COMMAND...
ready=$1
sig=$2
shift 2
rm -f "$ready"
FAKE_WAIT=$ready "$@" &
pid=$!
n=0
while [ ! -e "$ready" ] && [ $n -lt 200 ]; do
  sleep 0.05
  n=$((n + 1))
done
kill -"$sig" "$pid"
wait "$pid"
echo "status=$?"
