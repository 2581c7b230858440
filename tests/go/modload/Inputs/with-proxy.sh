# with-proxy.sh SERVER DIR COMMAND...: runs COMMAND with GOPROXY naming a module proxy on
# 127.0.0.1 (SERVER, the proxy server script) that serves the tree DIR/tree; afterwards
# DIR/count holds the number of requests COMMAND made.
server=$1
dir=$2
shift 2
out=$(mktemp)
: > "$dir/requests.log"
python3 "$server" "$dir" > "$out" &
pid=$!
i=0
while ! grep -q '^port=' "$out" && [ $i -lt 300 ]; do
  sleep 0.1
  i=$((i + 1))
done
GOPROXY="http://127.0.0.1:$(sed -n 's/^port=//p' "$out")/ok"
export GOPROXY
"$@"
rc=$?
kill "$pid"
wait "$pid" 2> /dev/null
rm -f "$out"
wc -l < "$dir/requests.log" | tr -d ' ' > "$dir/count"
exit $rc
