# Shared by the go benchmark scripts (sourced): go_tree ROOT PER lays out five levels of PER
# packages under ROOT (ROOT/l<level>/p<i>, named l<level>p<i> so that no two define the same
# symbols), each package but the last level's importing two
# of the next level (i*7 and i*7+1 modulo PER, so with PER prime to 7 every package is
# reached from the first level).
go_tree() {
  _root=$1
  _per=$2
  _level=0
  while [ $_level -lt 5 ]; do
    _i=0
    while [ $_i -lt $_per ]; do
      _d="$_root/l$_level/p$_i"
      mkdir -p "$_d"
      {
        echo "package l${_level}p$_i"
        if [ $_level -lt 4 ]; then
          echo "import ("
          echo "	_ \"gen/l$((_level + 1))/p$(((_i * 7) % _per))\""
          echo "	_ \"gen/l$((_level + 1))/p$(((_i * 7 + 1) % _per))\""
          echo ")"
        fi
        echo "func F$_i() int { return $_i }"
      } >"$_d/p.go"
      _i=$((_i + 1))
    done
    _level=$((_level + 1))
  done
}

# go_stub_goroot DIR: a Go root at DIR holding only a one-line runtime package, which every
# main package links against.
go_stub_goroot() {
  mkdir -p "$1/src/runtime"
  echo 'package runtime' > "$1/src/runtime/runtime.go"
}
