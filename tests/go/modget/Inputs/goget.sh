# goget.sh DIR ARGS...: runs go get ARGS with the proxy DIR/proxy, the module cache DIR/mc
# (unless GOMODCACHE is set), no checksum database and, when DIR/goroot exists, that Go root.
dir=$1
shift
export GOPROXY="file://$dir/proxy" GOSUMDB=off GOFLAGS=-modcacherw
export GOMODCACHE="${GOMODCACHE:-$dir/mc}"
if [ -d "$dir/goroot" ]; then
  export GOROOT="$dir/goroot"
fi
exec go get "$@"
