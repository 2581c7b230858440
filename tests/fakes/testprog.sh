#!/bin/sh
# kob fake test program
# The test binary that the fake linker wrapper writes for a generated test main: the fake
# compiler proper fills in the test names, the import path and the coverage mode it found
# there (the @@...@@ words below). It runs the tests by name, as tests/fakes/README.md says:
# "Fail" fails, "Getenv<VAR>" reads $VAR, "Open<file>" reads the file (each "_" a "."),
# "Hang" sleeps; -test.v, -test.run, -test.timeout, -test.coverprofile and
# -test.testlogfile behave as the testing package's.
tests='@@TESTS@@'
importpath='@@IMPORTPATH@@'
covermode='@@COVERMODE@@'
v=false
run=
timeout=
cover=
log=
for a in "$@"; do
  case $a in
  -test.v | -test.v=true) v=true ;;
  -test.v=*) v=false ;;
  -test.run=*) run=${a#-test.run=} ;;
  -test.timeout=*) timeout=${a#-test.timeout=} ;;
  -test.coverprofile=*) cover=${a#-test.coverprofile=} ;;
  -test.testlogfile=*) log=${a#-test.testlogfile=} ;;
  esac
done

logged() {
  [ -z "$log" ] || printf '%s %s\n' "$1" "$2" >>"$log"
}

# Seconds of a Go duration such as "10m0s", "1.5s" or "300ms".
seconds() {
  python3 -c '
import re, sys
units = {"ns": 1e-9, "us": 1e-6, "µs": 1e-6, "ms": 1e-3, "s": 1, "m": 60, "h": 3600}
print(sum(float(n) * units[u] for n, u in re.findall(r"([0-9.]+)(ns|us|µs|ms|s|m|h)", sys.argv[1])))
' "$1"
}

# Sleeps for FAKE_HANG_SECONDS (30 by default) or until -test.timeout, which ends the test
# binary as the testing package does. SIGQUIT ends it with a goroutine-dump line, unless
# FAKE_IGNORE_QUIT is set.
hang() {
  secs=${FAKE_HANG_SECONDS:-30}
  timedout=false
  if [ -n "$timeout" ]; then
    limit=$(seconds "$timeout")
    if python3 -c 'import sys; sys.exit(0 if 0 < float(sys.argv[1]) <= float(sys.argv[2]) else 1)' \
      "$limit" "$secs"; then
      secs=$limit
      timedout=true
    fi
  fi
  sleep "$secs" >/dev/null 2>&1 &
  sleeper=$!
  if [ -n "${FAKE_IGNORE_QUIT:-}" ]; then
    trap '' QUIT
  else
    trap 'kill $sleeper 2>/dev/null; printf "SIGQUIT: quit\n"; exit 2' QUIT
  fi
  wait $sleeper
  if [ $timedout = true ]; then
    printf 'panic: test timed out after %s\n' "$timeout"
    exit 2
  fi
}

[ -z "$log" ] || printf '# test log\n' >"$log"
status=0
ran=0
for t in $tests; do
  if [ -n "$run" ] && ! printf '%s\n' "$t" | grep -Eq -- "$run"; then
    continue
  fi
  ran=$((ran + 1))
  [ $v = false ] || printf '=== RUN   %s\n' "$t"
  case $t in
  *Getenv*)
    name=${t#*Getenv}
    case $name in
    '' | [0-9]* | *[!A-Za-z0-9_]*) ;;
    *)
      logged getenv "$name"
      eval "value=\${$name-}"
      [ $v = false ] || printf '    %s=%s\n' "$name" "$value"
      ;;
    esac
    ;;
  esac
  case $t in
  *Open*)
    file=$(printf '%s' "${t#*Open}" | tr _ .)
    logged open "$file"
    cat "./$file" >/dev/null 2>&1
    ;;
  esac
  case $t in
  *Hang*) hang ;;
  esac
  case $t in
  *Fail*)
    printf -- '--- FAIL: %s (0.00s)\n' "$t"
    printf '    fake_test.go:1: %s failed\n' "$t"
    status=1
    ;;
  *) [ $v = false ] || printf -- '--- PASS: %s (0.00s)\n' "$t" ;;
  esac
done

if [ -n "$cover" ]; then
  printf 'mode: %s\n' "${FAKE_COVER_MODE:-$covermode}" >"$cover"
  n=0
  for t in $tests; do
    n=$((n + 1))
    printf '%s/fake.go:%d.1,%d.2 1 1\n' "$importpath" $n $n >>"$cover"
  done
fi
[ $ran != 0 ] || printf 'testing: warning: no tests to run\n'
if [ $status = 0 ]; then
  printf 'PASS\n'
else
  printf 'FAIL\n'
fi
exit $status
# end of kob fake test program
