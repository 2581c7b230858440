# with-sumdb-swap.sh GOSUM TREE FROM TO COMMAND...: runs COMMAND with SUMDB_KEY, the
# verifier key of a checksum database (sumdb_test_server, on 127.0.0.1) that logs the lines
# of GOSUM, and SWAP_URL, the base URL of sumdb-swap.py in front of it (answering lookups of
# FROM with TO's record, and serving the proxy tree TREE). Stops both after.
here=$(cd "$(dirname "$0")" && pwd)
sums=$1 tree=$2 from=$3 to=$4
shift 4
out=$(mktemp)
swapout=$(mktemp)
sumdb_test_server -idle 60 "$sums" > "$out" &
db=$!
i=0
while [ "$(wc -l < "$out")" -lt 2 ] && [ $i -lt 300 ]; do
  sleep 0.1
  i=$((i + 1))
done
python3 "$here/sumdb-swap.py" "$(sed -n 2p "$out")" sum.test.example "$from" "$to" "$tree" > "$swapout" &
swap=$!
i=0
while [ ! -s "$swapout" ] && [ $i -lt 300 ]; do
  sleep 0.1
  i=$((i + 1))
done
SUMDB_KEY=$(sed -n 1p "$out") SWAP_URL=$(cat "$swapout")
export SUMDB_KEY SWAP_URL
"$@"
rc=$?
kill "$db" "$swap"
wait "$db" "$swap" 2> /dev/null
rm -f "$out" "$swapout"
exit $rc
