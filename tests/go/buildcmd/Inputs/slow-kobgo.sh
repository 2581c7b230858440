#!/bin/sh
# A kobgo whose package compiles are slow: the compile of a package (its output _go_.o)
# creates the file $SLOW_READY and sleeps; every other call goes to the installed kobgo.
case " $* " in
*" -c "*" -o "*_go_.o*)
  touch "$SLOW_READY"
  exec sleep 60
  ;;
esac
exec kobgo "$@"
