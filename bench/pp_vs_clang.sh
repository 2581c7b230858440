#!/bin/sh
# The preprocessor beside clang's, side by side on the same inputs: `pp-tool --text` against
# `clang -E -P`, both writing to /dev/null, on
#   - system-header units: the C library's headers (each header of tests/pp-clang's list
#     included by one unit, in C and in C++), under clang's predefined macros for both;
#   - ordinary C of 3, 12.5 and 50 MB (bench/pp_vs_clang_gen.py plain);
#   - macro-heavy C of 3 and 50 MB (bench/pp_vs_clang_gen.py macros): nested function-like
#     macros, pasting, stringification, variadic logging.
# For each input: hyperfine's mean time of each side and the ratio pp-tool / clang, then the
# peak resident memory of one run of each (/usr/bin/time) with expansion tracking at its
# default, and pp-tool's without tracking. PP_VS_CLANG_SIZES and PP_VS_CLANG_MACRO_SIZES
# replace the sizes (in MB), PP_VS_CLANG_RUNS the runs per timing (default 3).
# Usage: bench/pp_vs_clang.sh [path to pp-tool]  (default: build/bin/pp-tool)
set -eu
tool=${1:-build/bin/pp-tool}
here=$(cd "$(dirname "$0")" && pwd)
for need in hyperfine clang python3; do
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
for s in $sizes; do python3 "$here/pp_vs_clang_gen.py" plain "$s" "$work/plain-$s.c"; done
for s in $macro_sizes; do python3 "$here/pp_vs_clang_gen.py" macros "$s" "$work/macros-$s.c"; done

# measure NAME PP-COMMAND CLANG-COMMAND
results="$work/results"
: > "$results"
measure() {
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/t.json" \
    -n "pp-tool $1" "$2" -n "clang $1" "$3" > /dev/null
  pp_rss=$(/usr/bin/time -f %M $2 2>&1 > /dev/null | tail -1)
  clang_rss=$(/usr/bin/time -f %M $3 2>&1 > /dev/null | tail -1)
  untracked_rss=$(/usr/bin/time -f %M $2 --set expansion_tracking=0 2>&1 > /dev/null | tail -1)
  python3 - "$1" "$work/t.json" "$pp_rss" "$clang_rss" "$untracked_rss" >> "$results" <<'PY'
import json, sys
name, data = sys.argv[1], json.load(open(sys.argv[2]))["results"]
pp, clang = data[0]["mean"], data[1]["mean"]
pp_rss, clang_rss, untracked = (int(v) / 1024 for v in sys.argv[3:6])
print("%-26s %8.3f %8.3f %6.2fx %9.1f %9.1f %6.2fx %9.1f" %
      (name, pp, clang, pp / clang, pp_rss, clang_rss, pp_rss / clang_rss, untracked))
PY
}

measure "headers (C)" \
  "$tool --lang=3 --text --include $work/predef-c.h $chain $work/headers.c" \
  "clang -E -P -x c -std=gnu17 -nostdinc -Wno-builtin-macro-redefined $queries $chain $work/headers.c -o /dev/null"
measure "headers (C++)" \
  "$tool --lang=19 --text --include $work/predef-cxx.h $chain $work/headers-cxx.cc" \
  "clang -E -P -x c++ -std=gnu++17 -nostdinc -Wno-builtin-macro-redefined $queries $chain $work/headers-cxx.cc -o /dev/null"
for s in $sizes; do
  measure "plain C, $s MB" "$tool --text $work/plain-$s.c" \
    "clang -E -P -std=gnu17 $work/plain-$s.c -o /dev/null"
done
for s in $macro_sizes; do
  measure "macro-heavy, $s MB" "$tool --text $work/macros-$s.c" \
    "clang -E -P -std=gnu17 $work/macros-$s.c -o /dev/null"
done

echo "pp_vs_clang: $runs runs each; times in seconds (mean), peak RSS in MiB"
printf '%-26s %8s %8s %7s %9s %9s %7s %9s\n' input pp-tool clang ratio "pp RSS" "clang RSS" \
  ratio "untracked"
cat "$results"
