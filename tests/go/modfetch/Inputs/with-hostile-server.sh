# with-hostile-server.sh WIRE COMMAND...: runs COMMAND with HOSTILE_URL, the base URL of
# hostile-server.py (answers of WIRE MiB on the wire) on 127.0.0.1; stops it after.
here=$(cd "$(dirname "$0")" && pwd)
wire=$1
shift
out=$(mktemp)
python3 "$here/hostile-server.py" 127.0.0.1 0 "$wire" > "$out" &
pid=$!
i=0
while ! grep -q ready "$out" && [ $i -lt 300 ]; do
  sleep 0.1
  i=$((i + 1))
done
HOSTILE_URL=$(sed -n 's/^ready //p' "$out")
export HOSTILE_URL
"$@"
rc=$?
kill "$pid"
wait "$pid" 2> /dev/null
rm -f "$out"
exit $rc
