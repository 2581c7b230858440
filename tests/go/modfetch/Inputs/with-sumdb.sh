# with-sumdb.sh GOSUM COMMAND...: runs COMMAND with GOSUMDB="KEY URL" naming a checksum
# database (sumdb_test_server, on 127.0.0.1) that logs the lines of GOSUM; stops it after.
sums=$1
shift
out=$(mktemp)
sumdb_test_server -idle 60 "$sums" > "$out" &
pid=$!
i=0
while [ "$(wc -l < "$out")" -lt 2 ] && [ $i -lt 300 ]; do
  sleep 0.1
  i=$((i + 1))
done
GOSUMDB="$(sed -n 1p "$out") $(sed -n 2p "$out")"
export GOSUMDB
"$@"
rc=$?
kill "$pid"
wait "$pid" 2> /dev/null
rm -f "$out"
exit $rc
