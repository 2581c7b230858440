#!/bin/sh
# The preprocessor beside clang's, side by side on the same inputs: `pp-tool --text` against
# `clang -E -P`, both writing to /dev/null, on
#   - system-header units: the C library's headers (each header of tests/pp-clang's list
#     included by one unit, in C and in C++), under clang's predefined macros for both;
#   - ordinary C of 3, 12.5 and 50 MB (bench/pp_vs_clang_gen.py plain);
#   - macro-heavy C of 3 and 50 MB (bench/pp_vs_clang_gen.py macros): nested function-like
#     macros, pasting, stringification, variadic logging;
#   - macros as libraries use them: X-macro tables of 3 and 25 MB (xmacro), 30 uses each of
#     Boost.Preprocessor's BOOST_PP_DIV, BOOST_PP_MUL and BOOST_PP_MOD and a unit of its
#     repetition, sequence and list algorithms (when Debian's libboost-dev is installed),
#     and 2^20 tokens from 20 object-like macros that each use the one before twice
#     (exponential);
#   - long lines: a 5 MB array initializer on one line, the same values 12 to a line, and a
#     4 MB line of "1+1+...".
# For each input, PP_VS_CLANG_RUNS runs of each side (default 3), alternating pp-tool and
# clang, each pinned to the same processor (PP_VS_CLANG_CPU, default the last one this
# process may use): the median time of each, the ratio pp-tool / clang, the peak resident
# memory of each (largest of the runs, expansion tracking at its default), pp-tool's
# without tracking, and the load average (1 minute) when the input's runs began.
# Then the nesting limit: 10,000 and 100,000 nested calls f(f(...)) of "#define f(x) x",
# pp-tool alone (clang has no limit and runs out of stack on both): time, peak memory and
# exit status (1, after one error) with tracking and without.
# PP_VS_CLANG_SIZES, PP_VS_CLANG_MACRO_SIZES and PP_VS_CLANG_XMACRO_SIZES replace the sizes
# (in MB); PP_VS_CLANG_ONLY, a pattern, keeps the inputs whose name it matches (grep -E).
# KOB_BENCH_TINY (tests/bench) shrinks the long lines, the Boost uses and the nesting to a
# size that only shows the script works.
# Usage: bench/pp_vs_clang.sh [path to pp-tool]  (default: build/bin/pp-tool)
set -eu
tool=${1:-build/bin/pp-tool}
here=$(cd "$(dirname "$0")" && pwd)
for need in clang python3 taskset; do
  if ! command -v $need > /dev/null 2>&1; then
    echo "pp_vs_clang: $need is not installed; skipping" >&2
    exit 0
  fi
done
if [ ! -x "$tool" ]; then
  echo "pp_vs_clang: $tool not found (build the pp-tool target first)" >&2
  exit 1
fi
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
runs=${PP_VS_CLANG_RUNS:-3}
cpu=${PP_VS_CLANG_CPU:-$(taskset -cp $$ | sed 's/.*[,-]//')}
only=${PP_VS_CLANG_ONLY:-.}
if [ ! -x /usr/bin/time ]; then
  echo "pp_vs_clang: /usr/bin/time is not installed; skipping" >&2
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same search chain and predefined macros for both sides (as tests/pp-clang has them).
compiler="$here/../tests/pp-clang/Inputs/compiler"
arch=/usr/include/$(clang -print-multiarch)
chain="-isystem /usr/include"
[ -d "$arch" ] && chain="-isystem $arch $chain"
chain="$chain -isystem $compiler"
queries="-U__has_builtin -U__has_feature -U__has_extension -U__has_attribute
  -U__has_cpp_attribute -U__has_c_attribute -U__has_declspec_attribute -U__is_identifier
  -U__has_warning"
headers="assert.h ctype.h dirent.h errno.h fcntl.h inttypes.h limits.h locale.h math.h
  netinet/in.h pthread.h regex.h setjmp.h signal.h stdarg.h stddef.h stdint.h stdio.h
  stdlib.h string.h sys/socket.h sys/stat.h sys/wait.h time.h unistd.h wchar.h"
for h in $headers; do echo "#include <$h>"; done > "$work/headers.c"
cp "$work/headers.c" "$work/headers-cxx.cc"

# predefs LANG STD OUT: clang's predefined macros less those pp-tool's reader defines.
predefs() {
  : > "$work/empty.c"
  "$tool" --lang="$1" --macros "$work/empty.c" | awk '{ print $1 }' > "$work/own"
  clang -E -x "$4" -std="$2" -nostdinc -Wno-builtin-macro-redefined $queries -dM /dev/null |
    awk 'NR == FNR { own[$1] = 1; next } !($2 in own)' "$work/own" - > "$3"
}
predefs 3 gnu17 "$work/predef-c.h" c
predefs 19 gnu++17 "$work/predef-cxx.h" c++

sizes=${PP_VS_CLANG_SIZES:-3 12.5 50}
macro_sizes=${PP_VS_CLANG_MACRO_SIZES:-3 50}
xmacro_sizes=${PP_VS_CLANG_XMACRO_SIZES:-3 25}
if [ -n "${KOB_BENCH_TINY:-}" ]; then
  line_mb=0.05 boost_uses=2 nesting="100 1000"
else
  line_mb="5 4" boost_uses=30 nesting="10000 100000"
fi
set -- $line_mb
long_mb=$1 sum_mb=${2:-$1}
gen() { python3 "$here/pp_vs_clang_gen.py" "$@"; }
for s in $sizes; do gen plain "$s" "$work/plain-$s.c"; done
for s in $macro_sizes; do gen macros "$s" "$work/macros-$s.c"; done
for s in $xmacro_sizes; do gen xmacro "$s" "$work/xmacro-$s.c"; done
gen exponential 0 "$work/exponential.c"
gen long-line "$long_mb" "$work/long-line.c"
gen wrapped-line "$long_mb" "$work/wrapped-line.c"
gen sum-line "$sum_mb" "$work/sum-line.c"
boost=/usr/include/boost/preprocessor
if [ -d "$boost" ]; then
  for op in div mul mod; do
    upper=$(echo $op | tr a-z A-Z)
    {
      echo "#include <boost/preprocessor/arithmetic/$op.hpp>"
      i=1
      while [ $i -le "$boost_uses" ]; do
        echo "int ${op}_$i = BOOST_PP_$upper($((97 + i * 5)), $((i % 9 + 2)));"
        i=$((i + 1))
      done
    } > "$work/boost-$op.c"
  done
  cat > "$work/boost-stress.cc" <<'EOF'
#include <boost/preprocessor.hpp>
#define DECLARE(z, n, name) int BOOST_PP_CAT(name, n) = BOOST_PP_ADD(n, 3);
BOOST_PP_REPEAT(100, DECLARE, value_)
#define SQUARE(s, data, elem) BOOST_PP_MUL(elem, elem)
int squares[] = { BOOST_PP_SEQ_ENUM(BOOST_PP_SEQ_TRANSFORM(SQUARE, _,
  (1)(2)(3)(4)(5)(6)(7)(8)(9)(10)(11)(12)(13)(14)(15))) };
template <BOOST_PP_ENUM_PARAMS(200, class T)> struct many;
#define PRED(d, state) BOOST_PP_LESS(BOOST_PP_TUPLE_ELEM(2, 0, state), 60)
#define OP(d, state) (BOOST_PP_INC(BOOST_PP_TUPLE_ELEM(2, 0, state)), \
  BOOST_PP_ADD_D(d, BOOST_PP_TUPLE_ELEM(2, 1, state), BOOST_PP_TUPLE_ELEM(2, 0, state)))
int triangle = BOOST_PP_TUPLE_ELEM(2, 1, BOOST_PP_WHILE(PRED, OP, (0, 0)));
#define LIST (a, (b, (c, (d, (e, (f, BOOST_PP_NIL))))))
#define NAME(r, data, elem) BOOST_PP_CAT(elem, data)
int BOOST_PP_LIST_FOR_EACH(NAME, _name;, LIST) last;
#define ROW(z, i, _) { BOOST_PP_REPEAT_ ## z(BOOST_PP_ADD(i, 1), COLUMN, i) },
#define COLUMN(z, j, i) BOOST_PP_MOD(BOOST_PP_ADD(BOOST_PP_MUL(i, 7), j), 11),
int triangle_rows[][10] = { BOOST_PP_REPEAT(10, ROW, _) };
EOF
else
  echo "pp_vs_clang: $boost is missing (Debian's libboost-dev): no Boost.Preprocessor inputs" >&2
fi

# measure NAME PP-COMMAND CLANG-COMMAND: alternating runs, pinned.
results="$work/results"
: > "$results"
measure() {
  echo "$1" | grep -Eq -e "$only" || return 0
  load=$(cut -d' ' -f1 /proc/loadavg)
  : > "$work/pp"
  : > "$work/clang"
  r=0
  while [ $r -lt "$runs" ]; do
    taskset -c "$cpu" /usr/bin/time -f "%e %M" -a -o "$work/pp" $2 > /dev/null 2>&1 || true
    taskset -c "$cpu" /usr/bin/time -f "%e %M" -a -o "$work/clang" $3 > /dev/null 2>&1 || true
    r=$((r + 1))
  done
  taskset -c "$cpu" /usr/bin/time -f "%e %M" -o "$work/untracked" \
    $2 --set expansion_tracking=0 > /dev/null 2>&1 || true
  python3 - "$1" "$work/pp" "$work/clang" "$work/untracked" "$load" >> "$results" <<'PY'
import statistics, sys
def runs(path):
    rows = [line.split() for line in open(path) if line[:1].isdigit()]
    return statistics.median(float(t) for t, _ in rows), max(int(m) for _, m in rows) / 1024
name, load = sys.argv[1], sys.argv[5]
(pp, pp_rss), (clang, clang_rss), (_, untracked) = (runs(p) for p in sys.argv[2:5])
print("%-26s %8.3f %8.3f %6.2fx %9.1f %9.1f %6.2fx %9.1f %6s" %
      (name, pp, clang, pp / clang, pp_rss, clang_rss, pp_rss / clang_rss, untracked, load))
PY
}

measure "headers (C)" \
  "$tool --lang=3 --text --include $work/predef-c.h $chain $work/headers.c" \
  "clang -E -P -x c -std=gnu17 -nostdinc -Wno-builtin-macro-redefined $queries $chain $work/headers.c -o /dev/null"
measure "headers (C++)" \
  "$tool --lang=19 --text --include $work/predef-cxx.h $chain $work/headers-cxx.cc" \
  "clang -E -P -x c++ -std=gnu++17 -nostdinc -Wno-builtin-macro-redefined $queries $chain $work/headers-cxx.cc -o /dev/null"
c_input() { # NAME FILE
  measure "$1" "$tool --text $2" "clang -E -P -std=gnu17 $2 -o /dev/null"
}
for s in $sizes; do c_input "plain C, $s MB" "$work/plain-$s.c"; done
for s in $macro_sizes; do c_input "macro-heavy, $s MB" "$work/macros-$s.c"; done
for s in $xmacro_sizes; do c_input "X-macro tables, $s MB" "$work/xmacro-$s.c"; done
if [ -d "$boost" ]; then
  # Under clang's predefined macros, which Boost's configuration reads.
  for op in div mul mod; do
    measure "Boost.PP $op x30" \
      "$tool --lang=3 --text --include $work/predef-c.h -isystem /usr/include $work/boost-$op.c" \
      "clang -E -P -std=gnu17 $work/boost-$op.c -o /dev/null"
  done
  measure "Boost.PP stress (C++)" \
    "$tool --lang=19 --text --include $work/predef-cxx.h -isystem /usr/include $work/boost-stress.cc" \
    "clang -E -P -std=gnu++17 $work/boost-stress.cc -o /dev/null"
fi
c_input "exponential, 2^20 tokens" "$work/exponential.c"
c_input "one 5 MB line" "$work/long-line.c"
c_input "5 MB, 12 values a line" "$work/wrapped-line.c"
c_input "one 4 MB line of 1+1" "$work/sum-line.c"

echo "pp_vs_clang: $runs runs each, alternating, on processor $cpu; times in seconds (median),"
echo "peak RSS in MiB (largest run); load: 1-minute load average as the input's runs began"
printf '%-26s %8s %8s %7s %9s %9s %7s %9s %6s\n' input pp-tool clang ratio "pp RSS" "clang RSS" \
  ratio "untracked" load
cat "$results"

# The nesting limit bounds the cost: pp-tool alone.
if echo "nesting limit" | grep -Eq -e "$only"; then
  echo
  echo "pp_vs_clang: nested calls past the nesting limit (pp-tool alone; status 1 expected)"
  printf '%-26s %9s %8s %7s %6s\n' input tracking seconds "MiB" status
  for n in $nesting; do
    python3 -c "import sys; n = int(sys.argv[1]); print('#define f(x) x'); print('f(' * n + '1' + ')' * n)" \
      $n > "$work/nested-$n.c"
    for tracking in 2 0; do
      load=$(cut -d' ' -f1 /proc/loadavg)
      status=0
      taskset -c "$cpu" /usr/bin/time -f "%e %M" -o "$work/nested" "$tool" --text \
        --set expansion_tracking=$tracking "$work/nested-$n.c" > /dev/null 2>&1 || status=$?
      # The last line: /usr/bin/time puts a line about the status before it.
      set -- $(tail -n 1 "$work/nested")
      seconds=$1
      kib=$2
      printf '%-26s %9s %8s %7s %6s  (load %s)\n' "$n nested calls" $tracking "$seconds" \
        $((kib / 1024)) $status "$load"
    done
  done
fi
