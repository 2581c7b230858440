#!/bin/sh
# voleprep on a 50,000-line source with 1,000 symbols: a definition file of 1,000 integer
# symbols, and a source whose blocks of ten lines test one symbol in an #if, #elsif and
# #else and replace two others in each active line. The same source is then run with 9,000
# more symbols defined that it never names: the same work on a table ten times larger, so
# the time should follow the source and not the number of symbols. Prints hyperfine's
# timings.
# Usage: bench/ada_prep.sh [path to voleprep]  (default: build/bin/voleprep)
set -eu
prep=${1:-build/bin/voleprep}
if ! command -v hyperfine > /dev/null 2>&1; then
  echo "ada_prep: hyperfine is not installed; skipping" >&2
  exit 0
fi
if [ ! -x "$prep" ]; then
  echo "ada_prep: $prep not found (build the voleprep target first)" >&2
  exit 1
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
awk -v n=1000 'BEGIN { for (i = 1; i <= n; i++) printf "Symbol_%d := %d\n", i, i }' > "$dir/many.def"
awk -v n=10000 'BEGIN { for (i = 1; i <= n; i++) printf "Symbol_%d := %d\n", i, i }' > "$dir/more.def"
awk -v lines=50000 -v n=1000 'BEGIN {
  for (b = 0; b < lines / 10; b++) {
    s = b % n + 1; t = (b * 7) % n + 1; u = (b * 13) % n + 1
    printf "#if Symbol_%d\x27Defined and then Symbol_%d >= %d then\n", s, s, s
    printf "   A_%d := $Symbol_%d + $Symbol_%d;\n", b, t, u
    printf "   B_%d := $Symbol_%d * 2;  -- active\n", b, t
    printf "#elsif Symbol_%d\x27Defined then\n", u
    printf "   C_%d := $Symbol_%d;\n", b, u
    printf "#else\n"
    printf "   D_%d := 0;\n", b
    printf "#end if;\n"
    printf "E_%d : constant := $Symbol_%d;\n", b, s
    printf "\n"
  }
}' > "$dir/big.adb"
echo "ada_prep: $(wc -l < "$dir/big.adb") lines"
hyperfine --warmup 3 --runs 20 -N \
  -n "1000 symbols" "$prep $dir/big.adb $dir/out1.adb $dir/many.def" \
  -n "10000 symbols" "$prep $dir/big.adb $dir/out2.adb $dir/more.def"
