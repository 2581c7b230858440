# edit-race.sh GOMOD ARGS...: runs go mod edit ARGS while this script holds the module
# cache's lock, so that the command has read GOMOD and waits for the lock before writing;
# meanwhile another writer appends a line to GOMOD. Prints the command's output and status.
gomod=$1
shift
mkdir -p "$GOMODCACHE/cache"
exec 9> "$GOMODCACHE/cache/lock"
flock -x 9
go mod edit "$@" > out.txt 2>&1 9>&- &
pid=$!
i=0
# Until the exec the child is still this shell with descriptor 9 open on the lock: only the
# go program's own descriptor counts.
until case $(readlink "/proc/$pid/exe" 2> /dev/null) in */go) true ;; *) false ;; esac &&
  ls -l "/proc/$pid/fd" 2> /dev/null | grep -q 'cache/lock'; do
  i=$((i + 1))
  if [ $i -gt 3000 ] || ! kill -0 "$pid" 2> /dev/null; then
    echo "go mod edit never waited for the lock"
    break
  fi
  sleep 0.01
done
echo "// edited elsewhere" >> "$gomod"
flock -u 9
wait "$pid"
rc=$?
cat out.txt
echo "status=$rc"
