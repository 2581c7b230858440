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
# However long the start takes; a command that ends before it is ready ends the wait too.
while [ ! -e "$ready" ] && kill -0 "$pid" 2>/dev/null; do
  sleep 0.05
done
kill -"$sig" "$pid"
wait "$pid"
echo "status=$?"
